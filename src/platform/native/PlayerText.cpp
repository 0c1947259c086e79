/*
 * Finds the platform's texts for the player in a table and fills in their placeholders. say()
 * fills the English and the Chinese of a row together, so its result does not depend on the
 * language setting; playerLanguage() answers separately which of the two applies. reasonOf() picks
 * a row from a system error number and goes through say() for the Chinese.
 */
#include "platform/native/PlayerText.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/runtime/Capabilities.h"

namespace platform {

namespace {

// Empty: playerLanguage() goes by the platform's language.
std::optional<Language> gLanguage;

// The views point at string literals, which live as long as the program.
struct Row {
    Say row;
    std::string_view english;
    std::string_view chinese;
};

// Every text the platform shows the player, English and Simplified Chinese side by side. The
// Chinese keeps Latin letters out of its own words: only what is filled in (a file path, an
// address, a number) may bring them.
constexpr Row TABLE[] = {
    {Say::SaveFailed, "Your progress could not be saved: {1}: {2}. The game keeps it and tries again at the next save.",
     "进度未能保存：{1}（{2}）。游戏会保留进度，并在下次保存时再试。"},
    {Say::ReadFailed,
     "Saved data could not be read: {1} ({2}). It was left untouched, and nothing will be saved until the game is "
     "started again.",
     "存档无法读取：{1}（{2}）。文件保持原样，重新启动游戏之前不会保存任何进度。"},
    {Say::Damaged, "Saved data was damaged and could not be used: {1} ({2}). It was kept as {3}, and the game goes on without it.",
     "存档已损坏，无法使用：{1}（{2}）。原文件已另存为 {3}，游戏将不使用它继续进行。"},
    {Say::CannotGoOn, "The game cannot go on.", "游戏无法继续。"},
    {Say::CannotStart, "The game cannot start without {1}.", "缺少 {1}，游戏无法启动。"},
    {Say::LookedFor, "It was looked for at {1}.", "查找的位置：{1}"},
    {Say::FileMissing, "The file is missing.", "找不到这个文件。"},
    {Say::FileUnusable, "The file is damaged or cannot be read.", "文件已损坏或无法读取。"},
    {Say::TapToClose, "(tap to close)", "（轻触关闭）"},
    {Say::BrowserFailed, "The browser could not be opened. The address is:\n{1}", "无法打开浏览器。网址是：\n{1}"},
    {Say::Leaderboard, "Leaderboard", "排行榜"},
    {Say::BestScores, "Best scores:", "最高分："},
    {Say::Achievements, "Achievements:", "成就："},
    {Say::NoneYet, "none yet", "暂无"},
    {Say::DiskFull, "the disk is full", "磁盘已满"},
    {Say::NoPermission, "no permission", "没有权限"},
    {Say::ReadOnlyDisk, "the disk is read-only", "磁盘为只读"},
    {Say::NoFolder, "the folder is missing or is not a folder", "文件夹不存在或不是文件夹"},
    {Say::DiskError, "the disk could not be read or written", "磁盘读写出错"},
    {Say::SystemError, "system error {1}", "系统错误 {1}"},
    {Say::NotStorable, "a value cannot be stored: {1}", "有数据无法存储"},
    {Say::NotReadAtStart, "its file could not be read when the game started, so it is left untouched",
     "游戏启动时无法读取这个文件，因此它保持原样"},
    {Say::DamagedFile, "the file is damaged", "文件已损坏"},
    {Say::NotMovedAside, "damaged: {1}; it could not be moved aside: {2}", "文件已损坏，且无法移到别处：{2}"},
    {Say::IsFolder, "it is a folder", "这是一个文件夹"},
    {Say::NotRegularFile, "it is not a regular file", "这不是普通文件"},
};

// Replaces {1} to {9} with args[0] to args[8]. A placeholder without an argument becomes nothing.
// Inserted text is not scanned again, so a file name that contains "{2}" stays as it is.
std::string fill(std::string_view text, const std::vector<const std::string*>& args) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The length check comes first, so an open brace near the end of the text is copied as an
        // ordinary character.
        if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(text[i + 1] - '1');
            if (n < args.size()) out += *args[n];
            // Together with the loop's own step this passes the three characters of the
            // placeholder.
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

Language playerLanguage() {
    if (gLanguage) return *gLanguage;
    // Only the start is compared, so "zh-CN" and "zh-TW" both count as Chinese.
    return Capabilities::language().starts_with("zh") ? Language::Chinese : Language::English;
}

void setPlayerLanguage(std::optional<Language> language) { gLanguage = language; }

// Each language gets the arguments in its own wording. The vectors hold pointers into args, which
// outlives the call, so no text is copied before it is filled in. A row may leave arguments out:
// the Chinese of NotMovedAside uses only {2}.
Words say(Say row, std::initializer_list<Words> args) {
    std::vector<const std::string*> english, chinese;
    for (const Words& w : args) {
        english.push_back(&w.english);
        chinese.push_back(&w.chinese);
    }
    for (const Row& r : TABLE)
        if (r.row == row) return {fill(r.english, english), fill(r.chinese, chinese)};
    // A value of Say that has no row in TABLE ends here with both texts empty, so a new value
    // needs a row as well.
    return {};
}

// The English is the caller's own wording, returned unchanged; the error number only chooses the
// Chinese.
Words reasonOf(int error, const std::string& english) {
    Say row = Say::SystemError;
    switch (error) {
        // A used-up quota and a file over the size limit are told to the player as a full disk.
        case ENOSPC:
        case EDQUOT:
        case EFBIG: row = Say::DiskFull; break;
        case EACCES:
        case EPERM: row = Say::NoPermission; break;
        case EROFS: row = Say::ReadOnlyDisk; break;
        case ENOENT:
        case ENOTDIR: row = Say::NoFolder; break;
        case EIO: row = Say::DiskError; break;
        // Any other number keeps SystemError.
        default: break;
    }
    // The number is passed for every row, but only SystemError has a placeholder for it; the
    // others ignore it.
    return {english, say(row, {std::to_string(error)}).chinese};
}

}  // namespace platform
