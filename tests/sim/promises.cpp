// What the program says, and what the README promises of saves and backups,
// held against the disk after each step.
#include <algorithm>
#include <map>
#include <set>

#include "inspection.h"
#include "runner.h"
#include "storage/backups.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "support/ui_fixture.h"
#include "text/gb18030.h"

namespace vorda::sim {

using namespace vorda::datafiles;  // the program's files

namespace {

using Snapshot = testing::MemoryFileSystem::Snapshot;

// Said of a change that was refused or could not be made: nothing changed.
bool saysNothingChanged(const std::string& text) {
    static const std::vector<std::string> parts = [] {
        std::vector<std::string> v;
        for (const char* p : {"保持原样", "无法写入数据文件", "列表加载时的不同", "本次操作没有执行", "无法识别此 CSV 文件的格式"})
            v.push_back(text::gbFromUtf8(p));
        return v;
    }();
    static const std::vector<std::string> wholes = [] {
        std::vector<std::string> v;
        for (const char* p : {"两次输入的密码不一致，请重新输入。", "账号或密码错误", "用户名或密码不能为空！", "请输入原始密码！",
                              "请输入新密码！", "抱歉，原始密码错误！", "新旧密码相同，请重新输入！", "项目名不能为空！"})
            v.push_back(text::gbFromUtf8(p));
        return v;
    }();
    return std::any_of(parts.begin(), parts.end(), [&](const std::string& p) { return text.find(p) != std::string::npos; }) ||
           std::find(wholes.begin(), wholes.end(), text) != wholes.end();
}

// The program's files as a user sees them: lock files aside, which any open
// leaves behind, and what a write cut short left under a temporary name.
std::map<std::string, std::string> programFiles(const std::map<std::string, std::string>& all, const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& [path, bytes] : all)
        if (path.starts_with(folder) && !path.ends_with(".lock") && !path.ends_with(".tmp") &&
            !path.ends_with(".pending"))
            out.emplace(path, bytes);
    return out;
}

// A store file made where it was missing, holding no entry: what a click
// does first when LoginWindow found the folder unsettled.
bool madeEmpty(World& w, const std::string& bytes) {
    Inspection look(w);
    const std::string path = "C:\\look\\store.edb";
    w.disk().put(path, bytes);
    auto store = storage::RecordStore::open(path, datafiles::accessPassword());
    return store && store->recordCount() <= 1;
}

template <typename Files>
std::map<std::string, std::string> bytesOf(const Files& files) {
    std::map<std::string, std::string> out;
    for (const auto& [path, file] : files) out.emplace(path, file.bytes);
    return out;
}

// The data key a store file of these bytes is sealed under, by its name;
// empty when it is not sealed or does not open.
std::string sealingKeyOf(World& w, const std::string& bytes) {
    Inspection look(w);
    const std::string path = "C:\\look\\store.edb";
    w.disk().put(path, bytes);
    auto store = storage::RecordStore::open(path, datafiles::accessPassword());
    return store && store->entriesSealed() ? "sealed:" + store->keySlot(storage::KeySlot::KeyId) : std::string();
}

bool isLibraryAct(Act a) {
    return a == Act::Add || a == Act::Update || a == Act::Delete || a == Act::Drag || a == Act::Import;
}

}  // namespace

std::optional<std::string> Runner::putAsideFolderNamed(const std::string& text) {
    const std::string& lead = GB("原账号的文件已保存在 backup\\");
    const std::string& tail = GB("，找回方法见使用说明。");
    if (!text.starts_with(lead) || !text.ends_with(tail)) return std::nullopt;
    return text.substr(lead.size(), text.size() - lead.size() - tail.size());
}

bool Runner::isPutAsideFolder(const std::string& name) {
    const std::string prefix = w_.path("backup") + "\\" + name + "\\";
    const auto files = w_.disk().paths();
    return name.starts_with(datafiles::kEarlierAccountPrefix) &&
           std::any_of(files.begin(), files.end(), [&](const std::string& p) { return p.starts_with(prefix); });
}

namespace {

// The folders of earlier accounts that hold files.
std::set<std::string> putAsideFolders(const std::vector<std::string>& paths, const std::string& backups) {
    std::set<std::string> out;
    for (const std::string& p : paths) {
        if (!p.starts_with(backups) || p.find('\\', backups.size()) == std::string::npos) continue;
        const std::string name = p.substr(backups.size(), p.find('\\', backups.size()) - backups.size());
        if (name.starts_with(datafiles::kEarlierAccountPrefix)) out.insert(name);
    }
    return out;
}

}  // namespace

bool Runner::sealedFile(const std::string& bytes) { return !sealingKeyOf(w_, bytes).empty(); }

void Runner::checkDataExKept(const Step& s, const Snapshot& before) {
    if (s.act != Act::SignIn || registering_) return;
    const std::string path = w_.path(datafiles::kDataExFile);
    const auto was = before.files.find(path);
    const auto now = w_.disk().get(path);
    if (was == before.files.end() || !now || was->second.bytes == *now) return;
    // A restore taken in the step brings back what it brings back.
    for (const Restore& r : restoresShown(w_.shown()))
        if (r.lib == kPassword) return;
    const std::string key = sealingKeyOf(w_, was->second.bytes);
    if (!key.empty() && sealingKeyOf(w_, *now) != key)
        problem("a sign-in replaced dataex.edb, sealed under another key, with a file of a new key");
}

void Runner::checkMessagesTrue(const Snapshot& before) {
    const std::string folder = w_.path("");
    const std::vector<World::Shown>& shown = w_.shown();
    // Files moved aside for an earlier account are never moved without a word.
    {
        const std::string backups = w_.path("backup") + "\\";
        std::vector<std::string> was;
        for (const auto& [p, f] : before.files) was.push_back(p);
        const std::set<std::string> old = putAsideFolders(was, backups);
        for (const std::string& name : putAsideFolders(w_.disk().paths(), backups))
            if (!old.count(name) && std::none_of(shown.begin(), shown.end(), [&](const World::Shown& m) {
                    return putAsideFolderNamed(m.text) == name;
                }))
                problem("files went to backup\\" + name + " without a word");
    }
    const auto said = std::find_if(shown.begin(), shown.end(), [](const World::Shown& m) { return saysNothingChanged(m.text); });
    // Only a step that said nothing else: a question about a restore, or any
    // other message, may stand for a change the step did make.
    const bool onlyThat = std::all_of(shown.begin(), shown.end(), [](const World::Shown& m) {
        return saysNothingChanged(m.text) || (m.question && m.title != GB("恢复数据"));
    });
    if (said != shown.end() && onlyThat) {
        auto was = programFiles(bytesOf(before.files), folder);
        auto now = programFiles(bytesOf(w_.disk().snapshot()->files), folder);
        // A message about one store file speaks for it and its backups.
        for (const char* file : {datafiles::kDataFile, datafiles::kDataExFile}) {
            if (said->text.find(std::string(" ") + file) == std::string::npos) continue;
            auto other = [&](const auto& f) {
                const std::string name = f.first.substr(f.first.rfind('\\') + 1);
                return name != file && !name.starts_with(std::string(file) + ".");
            };
            std::erase_if(was, other);
            std::erase_if(now, other);
        }
        // Work an earlier commit left for a file's backups (its pending mark)
        // is finished by whatever opens the file next, whatever it says.
        for (const char* file : {datafiles::kDataFile, datafiles::kDataExFile}) {
            const std::string backups = w_.path("backup") + "\\" + file + ".";
            if (!before.files.count(backups + "pending")) continue;
            auto backup = [&](const auto& f) { return f.first.starts_with(backups); };
            std::erase_if(was, backup);
            std::erase_if(now, backup);
        }
        std::string which;
        for (const auto& [path, bytes] : now)
            if (was.count(path) ? was.at(path) != bytes : !madeEmpty(w_, bytes)) which += " " + testing::u8(path);
        for (const auto& [path, bytes] : was)
            if (!now.count(path)) which += " -" + testing::u8(path);
        if (!which.empty()) {
            problem("after \"" + testing::u8(said->text) + "\" the files changed:" + which);
        }
    }
    // A restore question names the time its backup's content was saved at
    // (a file step that failed may leave only the time in its name).
    if (!ioErrorInStep_)
        for (const World::Shown& m : shown) {
            const std::string from = GB("是否从 "), to = GB(" 的备份恢复？");
            const std::size_t a = m.text.find(from), b = m.text.find(to);
            if (m.title != GB("恢复数据") || a == std::string::npos || b == std::string::npos) continue;
            const std::string time = m.text.substr(a + from.size(), b - a - from.size());
            if (std::find(m.backupTimes.begin(), m.backupTimes.end(), time) == m.backupTimes.end())
                problem("a restore question named " + time + ", a time no backup of its file was saved at");
        }
    // A restore taken put an open file in place, and kept the file it
    // replaced aside, never deleted.
    for (const Restore& r : restoresShown(shown)) {
        const std::string path = w_.path(r.lib == kCustom ? datafiles::kDataFile : datafiles::kDataExFile);
        {
            Inspection look(w_);
            if (!storage::RecordStore::wouldOpen(path, datafiles::accessPassword()))
                problem("after a restore of " + testing::u8(path) + " it does not open");
        }
        const auto it = before.files.find(path);
        if (it == before.files.end()) continue;
        bool kept = false, durable = false;
        const auto disk = w_.disk().snapshot();
        for (const auto& [p, bytes] : bytesOf(disk->files))
            kept = kept || (p.ends_with(".damaged") && bytes == it->second.bytes);
        for (const auto& [p, bytes] : bytesOf(disk->durable))
            durable = durable || (p.ends_with(".damaged") && bytes == it->second.bytes);
        if (!kept) problem("a restore of " + testing::u8(path) + " did not keep the file it replaced aside");
        // (A folder's sync that failed tells nobody: the backups' promise
        // has the same bound.)
        else if (!durable && !ioErrorInStep_)
            problem("a power cut after a restore of " + testing::u8(path) + " takes the file it replaced aside");
    }
}

void Runner::checkDeclinedRestores(const Snapshot& before) {
    // No to the question about a damaged file leaves that file as it was,
    // unless a later question in the step was answered yes.
    for (const char* file : {datafiles::kDataFile, datafiles::kDataExFile}) {
        bool declined = false, taken = false;
        for (const World::Shown& m : w_.shown()) {
            if (m.title != GB("恢复数据") || m.text.find(std::string(" ") + file + " ") == std::string::npos) continue;
            if (m.answeredYes) taken = true;
            else if (m.text.find(GB("无法打开，可能已损坏。")) != std::string::npos) declined = true;
        }
        const std::string path = w_.path(file);
        const auto was = before.files.find(path);
        if (!declined || taken || was == before.files.end()) continue;
        if (w_.disk().get(path) != was->second.bytes)
            problem(std::string("a declined restore of ") + file + " changed it");
    }
}

void Runner::checkBackupsKept(const Step& s, const Snapshot& before) {
    if (!isLibraryAct(s.act) || s.ioError || s.crash || w_.readOnly || toldFailure()) return;
    const auto now = w_.disk().snapshot();
    // What a power cut right now would leave.
    const auto afterPowerCut = bytesOf(now->durable);
    for (const char* file : {datafiles::kDataFile, datafiles::kDataExFile}) {
        const std::string path = w_.path(file);
        const auto was = before.files.find(path);
        const auto is = now->files.find(path);
        if (was == before.files.end() || is == now->files.end() || was->second.bytes == is->second.bytes) continue;
        // Sealing a file of the older layout removes its backups, which show
        // the entries to the access password alone.
        if (!sealedFile(was->second.bytes)) continue;
        const std::string folder = storage::backupFolder(path) + "\\" + file + ".";
        auto holds = [&](const std::map<std::string, std::string>& files) {
            return std::any_of(files.begin(), files.end(), [&](const auto& f) {
                return f.first.starts_with(folder) && f.first.ends_with(".bak") && f.second == was->second.bytes;
            });
        };
        if (!holds(bytesOf(now->files)))
            problem(std::string("a save of ") + file + " kept no backup of the file it replaced");
        else if (!holds(afterPowerCut))
            problem(std::string("a power cut after a save of ") + file + " takes its backup back");
        // The README's five newest backups stay: the one just kept and four
        // before it.
        constexpr std::size_t kPromised = 5;
        std::vector<std::string> older;
        for (const auto& [p, f] : before.files)
            if (p.starts_with(folder) && p.ends_with(".bak")) older.push_back(p);
        std::sort(older.rbegin(), older.rend());
        for (std::size_t i = 0; i < older.size() && i + 1 < kPromised; ++i)
            // (Sealing an older file removes its backups of the older layout.)
            if (!now->files.count(older[i]) && sealedFile(before.files.at(older[i]).bytes))
                problem(std::string("a save of ") + file + " pruned " + testing::u8(older[i]) +
                        ", one of the five newest backups");
    }
}

}  // namespace vorda::sim
