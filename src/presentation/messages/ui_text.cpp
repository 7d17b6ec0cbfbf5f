// Our own screens' texts: the built-in English ones, the locale files loaded on first use, and the reading
// of our transport failure messages.
#include "presentation/messages/ui_text.h"

#include <array>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "presentation/localization/arabic_text_shaper.h"
#include "presentation/localization/locale_data.h"
#include "presentation/messages/message_provider.h"
#include "platform/core/log.h"
#include "platform/core/process_state.h"
#include "platform/resources/resources.h"

namespace kelvo_ui {

using kelvo::platform::Log;

namespace {

using Dictionary = std::map<UiTextKey, std::string>;

// A name's position is its key's number: Name indexes this array by the enum value and TryParse
// casts the index back. The order must therefore follow UiTextKey exactly; "Table_LastTrick" at
// index 2 is the key with value 2. A name too many does not compile, but one too few leaves an
// empty name at the end.
constexpr std::array<std::string_view, UiTextKeyCount> kNames{
    "Table_ShowAllCards",
    "Table_Autoplay",
    "Table_LastTrick",
    "Table_ScoreCaption",
    "Table_CopyGame",
    "Table_Bid",
    "Table_Sing",
    "Room_KickCountdown",
    "Service_Unreachable",
    "Service_NotAvailable",
    "Service_NoAnswerInTime",
    "Service_SecureConnectionFailed",
    "Service_InvalidAddress",
    "Service_InsecureAddress",
    "Service_UnreadableAnswer",
    "Service_OperationTimedOut",
};

// The Service_ texts are, word for word, the messages our account client and the account front write, so
// that a failure message can be recognised by them.
const Dictionary& EnglishTexts() {
    // Built on the first call and kept for the life of the process. Get reads it with at(), which
    // throws for an absent key, so a new UiTextKey needs a text here as well as a name in kNames.
    static const Dictionary english{
        {UiTextKey::Table_ShowAllCards, "Show all cards"},
        {UiTextKey::Table_Autoplay, "Autoplay"},
        {UiTextKey::Table_LastTrick, "Last trick"},
        {UiTextKey::Table_ScoreCaption, "Us - Them"},
        {UiTextKey::Table_CopyGame, "Copy game"},
        {UiTextKey::Table_Bid, "Bid"},
        {UiTextKey::Table_Sing, "Sing"},
        {UiTextKey::Room_KickCountdown, "Kick {0}"},
        {UiTextKey::Service_Unreachable, "The account service could not be reached"},
        {UiTextKey::Service_NotAvailable, "The account service is not available"},
        {UiTextKey::Service_NoAnswerInTime, "The account service did not answer in time"},
        {UiTextKey::Service_SecureConnectionFailed, "The secure connection to the account service failed"},
        {UiTextKey::Service_InvalidAddress, "The account service address is not valid"},
        {UiTextKey::Service_InsecureAddress, "The account service must be reached over https"},
        {UiTextKey::Service_UnreadableAnswer, "The account service sent an answer that could not be read"},
        {UiTextKey::Service_OperationTimedOut, "Operation timed out after {0}ms"},
    };
    return english;
}

struct UiTextContext {
    // Each locale's file, read once; English has none.
    std::map<std::string, std::shared_ptr<const Dictionary>> loaded;
};

// The function-local static is made on the first call, so it is ready even when another static
// initialiser asks for it.
UiTextContext& Context() {
    static UiTextContext context;
    return context;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("UiText", ProcessState::Layer::App, [] { UiText::Reset(); });

// A missing or broken file leaves the locale with the English texts, as the catalogue does.
std::shared_ptr<const Dictionary> LoadLocale(const std::string& code) {
    // Each way out returns this object, filled or empty but never null, so Get can store the
    // result and look into it unchecked.
    auto dictionary = std::make_shared<Dictionary>();
    const std::string path = "Localization/Interface/" + code;
    try {
        auto text = kelvo::platform::Resources::LoadText(path);
        if (!text) {
            Log::Warning("[UiText] Locale file not found: " + path + ".json, using English");
            return dictionary;
        }
        auto data = LocaleData::Parse(*text);
        if (!data) {
            Log::Warning("[UiText] Failed to parse locale file: " + path + ".json, using English");
            return dictionary;
        }
        for (const auto& entry : data->messages) {
            // Names must match kNames exactly. An unknown one is logged and skipped while the rest
            // of the file still counts; when a key comes twice, the later entry replaces the
            // earlier.
            if (auto key = UiText::TryParse(entry.key)) {
                (*dictionary)[*key] = entry.value;
            } else {
                Log::Warning("[UiText] Unknown text key in " + code + ": " + entry.key);
            }
        }
    } catch (const std::exception& error) {
        Log::Error("[UiText] Error loading locale " + code + ": " + error.what());
        // Entries stored before the exception are dropped too, so the locale falls back to English
        // as a whole rather than in part.
        dictionary->clear();
    }
    return dictionary;
}

struct Piece {
    std::string text;  // a literal, or a placeholder's name
    bool placeholder = false;
};

// Splits a template into literals and placeholders in order: "Kick {0}" becomes the literal "Kick
// " and the placeholder "0". A brace that is never closed, and the empty pair "{}", stay literal
// text.
std::vector<Piece> Pieces(std::string_view templateText) {
    std::vector<Piece> pieces;
    std::string literal;
    for (size_t i = 0; i < templateText.size(); ++i) {
        if (templateText[i] == '{') {
            const size_t close = templateText.find('}', i + 1);
            if (close != std::string_view::npos && close > i + 1) {
                if (!literal.empty()) pieces.push_back({std::move(literal), false});
                // A moved-from string has no specified content, so it is emptied before the next
                // literal is gathered.
                literal.clear();
                pieces.push_back({std::string(templateText.substr(i + 1, close - i - 1)), true});
                // Stands on the closing brace; the loop's own increment then steps past it.
                i = close;
                continue;
            }
        }
        literal += templateText[i];
    }
    if (!literal.empty()) pieces.push_back({std::move(literal), false});
    return pieces;
}

// The placeholders' values when the message is the template with some non-empty text in each.
std::optional<std::vector<std::pair<std::string, std::string>>> Match(std::string_view templateText,
                                                                      std::string_view message) {
    // The walk below keeps one position in the message. A literal must stand exactly there, and a
    // placeholder takes the text up to where the next literal starts. No position passes the
    // message's end, so substr cannot throw.
    const std::vector<Piece> pieces = Pieces(templateText);
    std::vector<std::pair<std::string, std::string>> values;
    size_t at = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (!piece.placeholder) {
            if (message.substr(at, piece.text.size()) != piece.text) return std::nullopt;
            at += piece.text.size();
            continue;
        }
        size_t end = message.size();
        // With "Operation timed out after 5000ms" the first literal ends at 26 and the message at
        // 32. The last literal "ms" has two characters, so the value ends at 30 and is "5000"; the
        // next round then checks that "ms" really stands there.
        if (i + 1 < pieces.size()) {
            const std::string& next = pieces[i + 1].text;
            // The last literal ends the message; a middle one is its first occurrence.
            end = i + 2 == pieces.size() ? (message.size() >= next.size() ? message.size() - next.size() : 0)
                                         : message.find(next, at + 1);
            // An empty value is no match: "Operation timed out after ms" gives an end of 26, the
            // same as the start.
            if (end == std::string_view::npos || end <= at) return std::nullopt;
        }
        if (end <= at) return std::nullopt;
        values.emplace_back(piece.text, std::string(message.substr(at, end - at)));
        at = end;
    }
    // Text left over after the last piece also means no match, so a template without placeholders
    // fits only a message equal to it.
    if (at != message.size()) return std::nullopt;
    return values;
}

}  // namespace

std::string UiText::Get(UiTextKey key) {
    const std::string& code = MessageProvider::CurrentLocale();
    // English, and a locale code that is still empty, go straight to the built-in texts without
    // looking for a file.
    if (code != "en" && !code.empty()) {
        auto& loaded = Context().loaded;
        auto it = loaded.find(code);
        // A locale whose file is missing or broken is stored as an empty dictionary. The file is
        // then not tried again, nor the warning repeated, on every call until Reset.
        if (it == loaded.end()) it = loaded.emplace(code, LoadLocale(code)).first;
        if (auto found = it->second->find(key); found != it->second->end()) {
            // Shaping applies only to texts found in this locale's file; an English fallback below
            // is returned as it is.
            return code == "da-arab" ? ArabicTextShaper::Shape(found->second) : found->second;
        }
    }
    return EnglishTexts().at(key);
}

const std::map<UiTextKey, std::string>& UiText::English() { return EnglishTexts(); }

std::string_view UiText::Name(UiTextKey key) {
    // A negative key turns into a very large unsigned number, so the one upper check refuses it
    // too and gives an empty name.
    const auto index = static_cast<size_t>(key);
    return index < kNames.size() ? kNames[index] : std::string_view();
}

std::optional<UiTextKey> UiText::TryParse(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<UiTextKey>(i);
    }
    return std::nullopt;
}

std::string UiText::ServiceMessage(std::string_view message) {
    for (const auto& [key, english] : EnglishTexts()) {
        // "Service_" is eight characters long. Without this filter a message that happens to be
        // "Bid" would be taken for the table's button and translated.
        if (Name(key).substr(0, 8) != "Service_") continue;
        auto values = Match(english, message);
        // The first template that fits decides, tried in the order of the enum since the map is
        // sorted by key.
        if (!values) continue;
        std::string text = Get(key);
        // Values are placed by placeholder name, so a translation may move a placeholder or use it
        // more than once.
        for (const auto& [name, value] : *values) {
            const std::string placeholder = "{" + name + "}";
            // The search goes on behind the inserted value. A value that itself contains "{0}" is
            // thus not replaced again, which would otherwise loop without end.
            for (size_t at = text.find(placeholder); at != std::string::npos;
                 at = text.find(placeholder, at + value.size())) {
                text.replace(at, placeholder.size(), value);
            }
        }
        return text;
    }
    return std::string(message);
}

void UiText::Reset() { Context().loaded.clear(); }

}  // namespace kelvo_ui
