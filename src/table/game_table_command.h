// The base of every table command: an immutable record of one change to the table's view model, with the
// metadata of where it came from. Commands are shared by reference between the queue and the view model;
// each kind is final, so the kind of a command is its exact type.
#pragma once

#include <memory>
#include <string_view>

#include "table/command_metadata.h"

namespace kelvo_ui::GameTable::Commands {

class GameTableCommand {
public:
    virtual ~GameTableCommand() = default;
    GameTableCommand(const GameTableCommand&) = delete;
    GameTableCommand& operator=(const GameTableCommand&) = delete;

    const CommandMetadata& Metadata() const { return metadata_; }
    // The kind's name ("TrickCardPlacedCommand"), for log lines.
    virtual std::string_view KindName() const = 0;

protected:
    explicit GameTableCommand(CommandMetadata metadata) : metadata_(std::move(metadata)) {}

private:
    const CommandMetadata metadata_;
};

using CommandPtr = std::shared_ptr<const GameTableCommand>;

}  // namespace kelvo_ui::GameTable::Commands
