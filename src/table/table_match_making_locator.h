// The scene's single lobby object as the table reaches it (MatchMaking.Instance), or none outside the online
// flow. Installing it here installs it for the match controller too.
#pragma once

#include "table/i_table_match_making.h"

namespace kelvo_ui {

class TableMatchMakingLocator {
public:
    static ITableMatchMaking* Instance();
    static void SetInstance(ITableMatchMaking* matchMaking);  // nullptr: none
};

}  // namespace kelvo_ui
