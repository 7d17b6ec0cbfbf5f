// Common ground of the shell tests: a headless host whose frame clock the test steps by hand, a status
// banner (canvas, text, spinner) in its scene, the resources pointed at an empty temporary assets folder,
// and the engine log captured.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "presentation/messages/connection_status_manager.h"
#include "app/shell/engraving_rotator.h"
#include "presentation/messages/message_queue_service.h"
#include "platform/core/log.h"
#include "platform/host/engine_host.h"
#include "platform/host/game_object.h"
#include "platform/host/rect_transform.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "support/temp_folder.h"

namespace kelvo_ui::testing {

namespace host = kelvo::platform::host;
using Owner = ConnectionStatusManager::Owner;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { kelvo::platform::Resources::SetRoot(assets_.Path()); }

    // The banner as the scene lays it out: a hidden canvas holding the text and the spinner; the manager on
    // an object of its own, waking when it is made.
    ConnectionStatusManager* MakeBanner() {
        host::GameObject* canvas = scene_.CreateObject("ConnectionStatusCanvas");
        canvas->AddComponent<kelvo::platform::ui::Canvas>();
        host::GameObject* textObject = scene_.CreateObject("StatusText", canvas);
        auto* text = textObject->AddComponent<kelvo::platform::ui::Text>();
        host::GameObject* spinner = scene_.CreateObject("Spinner", canvas);
        rotator_ = spinner->AddComponent<EngravingRotator>();
        canvas->SetActive(false);
        host::GameObject* managerObject = scene_.CreateObject("ConnectionStatusManager");
        auto* manager = managerObject->AddComponent<ConnectionStatusManager>();
        manager->connectionStatusCanvas = canvas;
        manager->connectionStatusText = text;
        return manager;
    }

    MessageQueueService* MakeQueue() { return scene_.CreateObject("Queue")->AddComponent<MessageQueueService>(); }

    // Frames of the given length, each one through the whole frame loop.
    void Frames(int count, double seconds) {
        for (int i = 0; i < count; ++i) host_.Tick(seconds);
    }

    static std::string TextOf(const ConnectionStatusManager& banner) { return banner.connectionStatusText->GetText(); }

    void WriteLocale(const std::string& code, const std::string& json) {
        assets_.Write("Localization/" + code + ".json", json);
    }

    kelvo::testing_support::TempFolder assets_;
    host::EngineHost host_;
    host::Scene& scene_ = host_.MainScene();
    EngravingRotator* rotator_ = nullptr;
    kelvo::platform::LogCapture log_;
};

}  // namespace kelvo_ui::testing
