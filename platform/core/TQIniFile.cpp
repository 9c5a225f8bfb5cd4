#include "platform/core/TQIniFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <ctime>
#include <unordered_map>

#include "platform/core/TQFiles.h"

namespace {

// An ini file bigger than this is not a settings file; it reads as missing.
constexpr std::size_t kMaxIniBytes = std::size_t(16) << 20;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

enum class TLineKind : std::uint8_t { Other, Section, Key };

// What a line says: its kind, and its section name or key and value, as parts
// of its text.
struct TLineParts {
    TLineKind kind = TLineKind::Other;
    std::string_view name;  // section name or key
    std::string_view value; // key value, trimmed
};

TLineParts ParseLine(std::string_view s, bool first) {
    TLineParts parts;
    if (first && s.substr(0, 3) == "\xEF\xBB\xBF") // UTF-8 byte order mark
        s.remove_prefix(3);
    s = Trim(s);
    if (s.empty() || s.front() == ';')
        return parts;
    if (s.front() == '[') {
        s.remove_prefix(1);
        std::size_t close = s.find(']');
        parts.kind = TLineKind::Section;
        parts.name = Trim(s.substr(0, close));
        return parts;
    }
    std::size_t eq = s.find('=');
    if (eq == std::string_view::npos)
        return parts;
    std::string_view key = Trim(s.substr(0, eq));
    if (key.empty())
        return parts;
    parts.kind = TLineKind::Key;
    parts.name = key;
    parts.value = Trim(s.substr(eq + 1));
    return parts;
}

// FNV-1a over the letter-case-folded bytes of a name, or of a section and a
// key joined by a line feed (which neither can hold).
std::uint64_t FoldedHash(std::string_view a, const std::string_view* b = nullptr) {
    std::uint64_t h = 1469598103934665603ULL;
    const auto add = [&h](std::string_view s) {
        for (char c : s) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
    };
    add(a);
    if (b) {
        h = (h ^ '\n') * 1099511628211ULL;
        add(*b);
    }
    return h;
}

// A line of the file: where its text is, and its kind. Its name and value are
// read from the text when asked, so that a file of millions of short lines
// costs a few bytes a line beside its own bytes.
struct TIniLine {
    std::uint32_t off = 0; // in the document's raw or added text
    std::uint32_t len = 0;
    bool added = false;
    TLineKind kind = TLineKind::Other;
};

// Hash of a name and the line it leads to, sorted by hash.
using TIndex = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

void SortIndex(TIndex& index) {
    // The first line of each name stays (the lowest line of equal hashes).
    std::sort(index.begin(), index.end());
    index.erase(std::unique(index.begin(), index.end(),
                            [](const auto& x, const auto& y) { return x.first == y.first; }),
                index.end());
    index.shrink_to_fit();
}

struct TIniDoc {
    std::vector<TIniLine> lines;
    std::string raw;   // the file's bytes as read or written
    std::string added; // the text of lines set or added since
    std::string eol = "\n";
    bool loaded = false; // the file existed and was read
    // Where the reads look: the first header of each section and the first
    // key of each name in that section, by their letter-case-folded names.
    TIndex sectionAt;
    TIndex keyAt; // section + '\n' + key

    std::string_view Text(std::size_t i) const {
        const TIniLine& l = lines[i];
        return std::string_view(l.added ? added : raw).substr(l.off, l.len);
    }
    TLineParts Parts(std::size_t i) const { return ParseLine(Text(i), i == 0); }

    TIniLine NewLine(std::string_view text, bool first) {
        TIniLine line;
        line.off = static_cast<std::uint32_t>(added.size());
        line.len = static_cast<std::uint32_t>(text.size());
        line.added = true;
        added.append(text);
        line.kind = ParseLine(text, first).kind;
        return line;
    }

    static std::uint32_t Find(const TIndex& index, std::uint64_t h) {
        const auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(h, std::uint32_t(0)));
        return it != index.end() && it->first == h ? it->second : UINT32_MAX;
    }

    void Index() {
        sectionAt.clear();
        keyAt.clear();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == TLineKind::Section)
                sectionAt.emplace_back(FoldedHash(Parts(i).name), static_cast<std::uint32_t>(i));
        SortIndex(sectionAt);
        std::string_view section;
        bool first = false; // inside the first section of its name
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == TLineKind::Section) {
                section = Parts(i).name;
                first = Find(sectionAt, FoldedHash(section)) == i;
            } else if (lines[i].kind == TLineKind::Key && first) {
                const std::string_view key = Parts(i).name;
                keyAt.emplace_back(FoldedHash(section, &key), static_cast<std::uint32_t>(i));
            }
        }
        SortIndex(keyAt);
    }

    // The value of the key, nullopt when there is none.
    std::optional<std::string_view> FindIndexed(const std::string& section, const std::string& key) const {
        const std::string_view k = key;
        const std::uint32_t i = Find(keyAt, FoldedHash(section, &k));
        if (i == UINT32_MAX)
            return std::nullopt;
        const TLineParts parts = Parts(i);
        if (!SameText(parts.name, key))
            return std::nullopt; // another name of the same hash
        return parts.value;
    }

    // A file that exists but cannot be read is never replaced: its content
    // would be lost.
    bool Writable(const std::string& fileName) const { return loaded || !FileExists(fileName); }

    // Takes data, the bytes of a file read when loaded is set.
    void Parse(std::string data) {
        lines = {};
        added = {};
        raw = {};
        if (!loaded)
            return;
        std::size_t firstLf = data.find('\n');
        if (firstLf != std::string::npos && firstLf > 0 && data[firstLf - 1] == '\r')
            eol = "\r\n";
        lines.reserve(static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n')) + 1);
        std::size_t pos = 0;
        while (pos < data.size()) {
            std::size_t lf = data.find('\n', pos);
            std::size_t end = lf == std::string::npos ? data.size() : lf;
            std::size_t textEnd = end;
            // Every CR before the line feed goes: a line ending in CR CR LF
            // would otherwise keep one that the next save turns into a line end.
            while (textEnd > pos && data[textEnd - 1] == '\r')
                --textEnd;
            TIniLine line;
            line.off = static_cast<std::uint32_t>(pos);
            line.len = static_cast<std::uint32_t>(textEnd - pos);
            line.kind = ParseLine(std::string_view(data).substr(pos, textEnd - pos), lines.empty()).kind;
            lines.push_back(line);
            pos = lf == std::string::npos ? data.size() : lf + 1;
        }
        raw = std::move(data);
    }

    // The file's text; only its lines that a read can see (the first
    // header of each section name and, in that section, the first key of
    // each name) when readable is set.
    std::string Joined(bool readable) {
        if (readable)
            Index();
        std::string data;
        std::string_view section;
        bool seen = false; // inside a section whose keys are read
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (readable) {
                const TLineParts parts = Parts(i);
                if (lines[i].kind == TLineKind::Other)
                    continue;
                if (lines[i].kind == TLineKind::Section) {
                    section = parts.name;
                    seen = Find(sectionAt, FoldedHash(section)) == i;
                    if (!seen)
                        continue;
                } else if (!seen || Find(keyAt, FoldedHash(section, &parts.name)) != i) {
                    continue;
                }
            }
            data += Text(i);
            data += eol;
        }
        return data;
    }

    // Never writes a file that the reader would refuse. A file that would
    // grow past that is written with only the lines a read can see: the
    // settings are kept, and the file stays one the next start reads; its
    // comments, other lines and the keys that an earlier one of the same
    // name hides go. Afterwards the document is the file written.
    bool Save(const std::string& fileName) {
        std::string data = Joined(false);
        if (data.size() > kMaxIniBytes)
            data = Joined(true);
        if (data.size() > kMaxIniBytes || !WriteFileAtomic(fileName, data))
            return false;
        loaded = true;
        Parse(std::move(data));
        Index();
        return true;
    }

    // Index of the first header of the section, -1 when none.
    int FindSection(const std::string& section) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == TLineKind::Section && SameText(Parts(i).name, section))
                return static_cast<int>(i);
        return -1;
    }

    // One past the last line of the section that starts at header index s.
    std::size_t SectionEnd(int s) const {
        std::size_t i = static_cast<std::size_t>(s) + 1;
        while (i < lines.size() && lines[i].kind != TLineKind::Section)
            ++i;
        return i;
    }

    int FindKey(int s, const std::string& key) const {
        if (s < 0)
            return -1;
        std::size_t end = SectionEnd(s);
        for (std::size_t i = static_cast<std::size_t>(s) + 1; i < end; ++i)
            if (lines[i].kind == TLineKind::Key && SameText(Parts(i).name, key))
                return static_cast<int>(i);
        return -1;
    }
};

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

std::string Unquoted(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The parsed files, kept while the file on disk stays the one that was read
// (same file, size and change times): a program reads hundreds of settings
// at its start, and each read of a large file must not parse it again. A file
// written by this program is kept as written; one changed by anyone else is
// read afresh.
TFileStamp StampOf(const std::string& fileName) { return FileStampOf(fileName); }

struct TCachedDoc {
    TFileStamp stamp;
    std::shared_ptr<const TIniDoc> doc;
};

std::mutex gCacheMutex;
std::unordered_map<std::string, TCachedDoc>& Cache() {
    static std::unordered_map<std::string, TCachedDoc> cache;
    return cache;
}
constexpr std::size_t kMaxCachedFiles = 16;

void Remember(const std::string& fileName, const TFileStamp& stamp, std::shared_ptr<const TIniDoc> doc) {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    auto& cache = Cache();
    if (!stamp.exists) {
        cache.erase(fileName);
        return;
    }
    if (cache.size() >= kMaxCachedFiles && cache.find(fileName) == cache.end())
        cache.clear();
    cache[fileName] = {stamp, std::move(doc)};
}

// The file as it is now, parsed once while it does not change.
std::shared_ptr<const TIniDoc> LoadDoc(const std::string& fileName) {
    const TFileStamp before = StampOf(fileName);
    std::shared_ptr<const TIniDoc> cached;
    {
        std::lock_guard<std::mutex> lock(gCacheMutex);
        const auto it = Cache().find(fileName);
        if (it != Cache().end() && before.exists && it->second.stamp == before)
            cached = it->second.doc;
    }
    // A file changed within the last two seconds may have been changed again
    // within the same tick of the file system's clock, to the same size: its
    // bytes are compared with those parsed (a read, no parse).
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long nowNs = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    const bool settled = nowNs - before.mtimeNs > 2000000000LL;
    if (cached && settled)
        return cached;
    std::string data;
    const bool read = ReadWholeFile(fileName, data, kMaxIniBytes);
    if (cached && read && data == cached->raw)
        return cached;
    auto doc = std::make_shared<TIniDoc>();
    doc->loaded = read;
    doc->Parse(std::move(data));
    doc->Index();
    // Kept only when the file did not change while it was read.
    if (doc->loaded && StampOf(fileName) == before)
        Remember(fileName, before, doc);
    return doc;
}

// Writes doc as the file and keeps it as the file's parsed form.
bool SaveDoc(const std::string& fileName, TIniDoc& doc) {
    if (!doc.Save(fileName)) {
        Remember(fileName, TFileStamp{}, nullptr);
        return false;
    }
    Remember(fileName, StampOf(fileName), std::make_shared<TIniDoc>(std::move(doc)));
    return true;
}

// A copy of the file's document to change; the parsed form kept for reads is
// let go, so that a large file is held once, not twice, while it is
// rewritten.
TIniDoc EditableDoc(const std::string& fileName) {
    std::shared_ptr<const TIniDoc> held = LoadDoc(fileName);
    TIniDoc doc = *held;
    held.reset();
    Remember(fileName, TFileStamp{}, nullptr);
    return doc;
}

} // namespace

bool TIniFile::ParseInteger(const std::string& textIn, int& value) {
    std::string_view s = Trim(textIn);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return false;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size())
        return false;
    std::int64_t v;
    if (base == 16) {
        // up to 32 bits of hex, wrapping into the sign as Windows does
        if (magnitude > 0xFFFFFFFFull)
            return false;
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        if (negative)
            v = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(magnitude));
    } else {
        if (magnitude > (negative ? 2147483648ull : 2147483647ull))
            return false;
        v = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    }
    value = static_cast<int>(v);
    return true;
}

bool TIniFile::ParseFloat(const std::string& textIn, double& value) {
    std::string_view s = Trim(textIn);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-')
            return false;
    }
    if (s.empty())
        return false;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

std::string TIniFile::FormatFloat(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    const auto doc = LoadDoc(fileName_);
    const auto value = doc->FindIndexed(section, key);
    return value ? Unquoted(std::string(*value)) : def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    const auto doc = LoadDoc(fileName_);
    const auto value = doc->FindIndexed(section, key);
    int v;
    return value && ParseInteger(Unquoted(std::string(*value)), v) ? v : def;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
    const auto doc = LoadDoc(fileName_);
    const auto value = doc->FindIndexed(section, key);
    double v;
    return value && ParseFloat(Unquoted(std::string(*value)), v) ? v : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

namespace {

bool StorableEntry(const std::string& section, const std::string& key, const std::string& value) {
    return !Trim(section).empty() && !Trim(key).empty() && !HasLineBreak(section) &&
           !HasLineBreak(key) && !HasLineBreak(value) && section.find(']') == std::string::npos &&
           key.find('=') == std::string::npos && Trim(key).front() != ';' &&
           Trim(key).front() != '[';
}

// Sets key = value in the document: in place when the key exists (keeping the
// key as it was spelt), else after the last key of the section, else in a new
// section at the end.
void SetValue(TIniDoc& doc, const std::string& section, const std::string& key,
              const std::string& value) {
    int s = doc.FindSection(section);
    if (s < 0) {
        doc.lines.push_back(doc.NewLine("[" + section + "]", doc.lines.empty()));
        s = static_cast<int>(doc.lines.size()) - 1;
    }
    int k = doc.FindKey(s, key);
    if (k >= 0) {
        const std::string spelt(doc.Parts(static_cast<std::size_t>(k)).name);
        doc.lines[static_cast<std::size_t>(k)] = doc.NewLine(spelt + "=" + value, k == 0);
        return;
    }
    std::size_t end = doc.SectionEnd(s);
    std::size_t at = static_cast<std::size_t>(s) + 1;
    for (std::size_t i = at; i < end; ++i)
        if (doc.lines[i].kind == TLineKind::Key)
            at = i + 1;
    const TIniLine line = doc.NewLine(key + "=" + value, false);
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
}

} // namespace

bool TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    return WriteValues(section, {{key, value}});
}

bool TIniFile::WriteValues(const std::string& section,
                           const std::vector<std::pair<std::string, std::string>>& values) {
    bool allStorable = true;
    for (const auto& [key, value] : values)
        allStorable = allStorable && StorableEntry(section, key, value);
    TIniDoc doc = EditableDoc(fileName_);
    if (!doc.Writable(fileName_))
        return false;
    bool any = false;
    for (const auto& [key, value] : values) {
        if (!StorableEntry(section, key, value))
            continue;
        SetValue(doc, section, key, value);
        any = true;
    }
    if (!any)
        return false;
    return SaveDoc(fileName_, doc) && allStorable;
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    return WriteString(section, key, FormatFloat(value));
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const {
    const auto doc = LoadDoc(fileName_);
    return TIniDoc::Find(doc->sectionAt, FoldedHash(section)) != UINT32_MAX;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return LoadDoc(fileName_)->FindIndexed(section, key).has_value();
}

bool TIniFile::Unreadable() const {
    return FileExists(fileName_) && !LoadDoc(fileName_)->loaded;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    const std::shared_ptr<const TIniDoc> held = LoadDoc(fileName_);
    const TIniDoc& doc = *held;
    std::vector<std::string> keys;
    int s = doc.FindSection(section);
    if (s < 0)
        return keys;
    std::size_t end = doc.SectionEnd(s);
    for (std::size_t i = static_cast<std::size_t>(s) + 1; i < end; ++i) {
        if (doc.lines[i].kind != TLineKind::Key)
            continue;
        const std::string_view name = doc.Parts(i).name;
        bool seen = false;
        for (const std::string& k : keys)
            seen = seen || SameText(k, name);
        if (!seen)
            keys.emplace_back(name);
    }
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    const std::shared_ptr<const TIniDoc> held = LoadDoc(fileName_);
    const TIniDoc& doc = *held;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        if (doc.lines[i].kind != TLineKind::Section)
            continue;
        const std::string_view name = doc.Parts(i).name;
        bool seen = false;
        for (const std::string& n : names)
            seen = seen || SameText(n, name);
        if (!seen)
            names.emplace_back(name);
    }
    return names;
}

bool TIniFile::EraseSection(const std::string& section) {
    TIniDoc doc = EditableDoc(fileName_);
    if (!doc.Writable(fileName_))
        return false;
    bool changed = false;
    for (int s = doc.FindSection(section); s >= 0; s = doc.FindSection(section)) {
        std::size_t end = doc.SectionEnd(s);
        doc.lines.erase(doc.lines.begin() + s, doc.lines.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
    }
    return !changed || SaveDoc(fileName_, doc);
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    TIniDoc doc = EditableDoc(fileName_);
    if (!doc.Writable(fileName_))
        return false;
    int s = doc.FindSection(section);
    int k = doc.FindKey(s, key);
    if (k < 0)
        return true;
    doc.lines.erase(doc.lines.begin() + k);
    return SaveDoc(fileName_, doc);
}
