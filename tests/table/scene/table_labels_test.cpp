// The table's own captions and buttons speak the chosen language, and change with it while the table is
// hidden as well as on screen.
#include <gtest/gtest.h>

#include <map>

#include "presentation/localization/localization_manager.h"
#include "presentation/localization/localized_label.h"
#include "platform/resources/resources.h"
#include "table_scene_fixture.h"

namespace kelvo_ui::testing {
namespace {

// Gathers the text of the scene's localized labels into one map by key and compares it with a full
// table per language, so a missing, extra or untranslated key fails. The languages are reached by
// cycling from French, so each check depends on the calls before it.
class TableLabelsTest : public TableSceneTest {
protected:
    std::map<UiTextKey, std::string> Shown() const {
        std::map<UiTextKey, std::string> shown;
        // The true argument takes in inactive objects too; without it the check made while the
        // canvas is off would miss its labels.
        for (auto* label : host->MainScene().FindObjectsByType<LocalizedLabel>(true)) {
            // Labels sharing a key collapse to the last one found, and one with no text component
            // yields a placeholder that matches no expected caption.
            shown[label->key] = label->text ? label->text->GetText() : std::string("(no text)");
        }
        return shown;
    }
};

TEST_F(TableLabelsTest, CaptionsAndButtonsFollowTheLanguageButton) {
    kelvo::platform::Resources::SetRoot(KELVO_TEST_ASSETS_DIR);
    LocalizationManager::Initialize();  // no language saved: French
    Frame();
    const std::map<UiTextKey, std::string> french{
        {UiTextKey::Table_ShowAllCards, "Voir toutes les cartes"},
        {UiTextKey::Table_Autoplay, "Jeu automatique"},
        {UiTextKey::Table_LastTrick, "Dernier pli"},
        {UiTextKey::Table_ScoreCaption, "Nous - Eux"},
        {UiTextKey::Table_CopyGame, "Copier la partie"},
        {UiTextKey::Table_Bid, "Enchérir"},
        {UiTextKey::Table_Sing, "Chanter"},
    };
    EXPECT_EQ(french, Shown());

    // No frame runs between the switch and the English check, so the hidden labels must already
    // hold the new text when CycleLanguage returns.
    scene->Canvas()->SetActive(false);
    LocalizationManager::CycleLanguage();
    const std::map<UiTextKey, std::string> english{
        {UiTextKey::Table_ShowAllCards, "Show all cards"},
        {UiTextKey::Table_Autoplay, "Autoplay"},
        {UiTextKey::Table_LastTrick, "Last trick"},
        {UiTextKey::Table_ScoreCaption, "Us - Them"},
        {UiTextKey::Table_CopyGame, "Copy game"},
        {UiTextKey::Table_Bid, "Bid"},
        {UiTextKey::Table_Sing, "Sing"},
    };
    EXPECT_EQ(english, Shown());

    LocalizationManager::CycleLanguage();
    scene->Canvas()->SetActive(true);
    Frame();
    // A missing key makes at() throw, which also fails the test.
    EXPECT_EQ("Akher lemma", Shown().at(UiTextKey::Table_LastTrick));
    EXPECT_EQ("Ghenni", Shown().at(UiTextKey::Table_Sing));
}

}  // namespace
}  // namespace kelvo_ui::testing
