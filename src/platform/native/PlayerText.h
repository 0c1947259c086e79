#pragma once
// What the platform itself says to the player (notices, the message panel, the local services'
// views) in the game's language, English or Simplified Chinese. Every such text is a row of one
// table, English and Chinese side by side (PlayerText.cpp); the player reads the one of the
// language in use, the log and the terminal always get the English.
//
//   platform::setPlayerLanguage(platform::Language::Chinese);   // the game's edition
//   platform::showNotice(platform::say(platform::Say::SaveFailed, {path, platform::reasonOf(errno, why)}));
//
// Until the game names its language, the player's is the system's (Capabilities::language()).

#include <initializer_list>
#include <optional>
#include <string>

namespace platform {

enum class Language { English, Chinese };

Language playerLanguage();
// nullopt: the system's language again (each new host starts so, like a new process).
void setPlayerLanguage(std::optional<Language> language);

// One text in both languages. A text that is the same in both (a file path, a number, an
// address) converts from a plain string.
struct Words {
    std::string english;
    std::string chinese;

    Words() = default;
    Words(std::string both) : english(both), chinese(std::move(both)) {}  // NOLINT: same in both
    Words(const char* both) : Words(std::string(both)) {}                 // NOLINT: same in both
    Words(std::string inEnglish, std::string inChinese)
        : english(std::move(inEnglish)), chinese(std::move(inChinese)) {}

    const std::string& in(Language language) const { return language == Language::Chinese ? chinese : english; }
    // In the player's language.
    const std::string& shown() const { return in(playerLanguage()); }
    Words operator+(const Words& more) const { return {english + more.english, chinese + more.chinese}; }
    bool operator==(const Words&) const = default;
};

// The rows of the table.
enum class Say {
    SaveFailed,       // {1} file, {2} why
    ReadFailed,       // {1} file, {2} why
    Damaged,          // {1} file, {2} why, {3} where it was kept
    CannotGoOn,
    CannotStart,      // {1} file
    LookedFor,        // {1} where
    FileMissing,
    FileUnusable,
    TapToClose,
    BrowserFailed,    // {1} address
    Leaderboard,
    BestScores,
    Achievements,
    NoneYet,
    // Why a store could not be read or written.
    DiskFull,
    NoPermission,
    ReadOnlyDisk,
    NoFolder,
    DiskError,
    SystemError,      // {1} error number
    NotStorable,      // {1} why
    NotReadAtStart,
    DamagedFile,
    NotMovedAside,    // {1} why it is damaged, {2} why it could not be moved
    IsFolder,
    NotRegularFile,
};

// The row's text with {1}, {2}, … replaced by the arguments, each in the same language.
Words say(Say row, std::initializer_list<Words> args = {});

// Why a file operation failed: the English as the system said it (english), and for Chinese the
// table's words for the error number (errno), which keep what the player can act on.
Words reasonOf(int error, const std::string& english);

}  // namespace platform
