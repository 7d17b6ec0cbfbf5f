// The session factory.
#include "table/game_session_factory.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "table/local_game_session.h"
#include "table/photon_game_session.h"

namespace kelvo_ui {

// Builds the concrete session for the mode, logs the choice, runs Initialize and hands sole
// ownership to the caller.
std::unique_ptr<IGameSession> GameSessionFactory::CreateSession(GameMode mode, GameManager& gameManager) {
    std::unique_ptr<IGameSession> session;
    switch (mode) {
        case GameMode::Online: session = std::make_unique<PhotonGameSession>(gameManager); break;
        case GameMode::Local: session = std::make_unique<LocalGameSession>(gameManager); break;
        // A GameMode cast from a number such as 2 matches no case; throwing here keeps session
        // from being null at the Initialize call below.
        default:
            throw kelvo::platform::ArgumentException(
                kelvo::platform::Format("Unknown game mode: {0}", static_cast<int32_t>(mode)), "mode");
    }
    kelvo::platform::Log::Info(kelvo::platform::Format("[GameSessionFactory] Created {0} session", ToString(mode)));
    session->Initialize();
    return session;
}

}  // namespace kelvo_ui
