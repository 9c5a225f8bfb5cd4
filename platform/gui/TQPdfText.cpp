#include "platform/gui/TQPdfText.h"

#include "platform/gui/TQGlyphMap.h"

#include <QFont>
#include <QRawFont>
#include <QString>
#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kMapStart[] = "begincmap";
constexpr char kMapEnd[] = "endcmap";
// A map longer than this is no map of Qt's writer: passed on as it is.
constexpr qsizetype kLongestMap = qsizetype(8) << 20;

// The radical blocks: CJK Radicals Supplement and Kangxi Radicals.
constexpr char16_t kRadicalsFirst = 0x2E80;
constexpr char16_t kRadicalsLast = 0x2FDF;

struct TRadicalTable {
    std::array<char16_t, kRadicalsLast - kRadicalsFirst + 1> ideograph{};
};

// Which ideograph each radical's glyph draws, in the fonts the program
// writes Chinese with (the text fonts "SimSun" and "黑体" stand for), by
// the glyphs themselves; the Kangxi radicals that no font shares fall back
// on their compatibility form. Made on a process's first PDF file with
// Chinese in it: each font is looked at once, and only the few glyphs of the
// radicals are sought among the ideographs' glyphs.
const TRadicalTable& Radicals() {
    static TRadicalTable table;
    static std::once_flag made;
    std::call_once(made, [] {
        QString ideographs;
        for (char16_t u = 0x4E00; u <= 0x9FFF; ++u)
            ideographs.append(QChar(u));
        QString radicals;
        for (char16_t r = kRadicalsFirst; r <= kRadicalsLast; ++r)
            radicals.append(QChar(r));
        // The families the canvas draws them in (a face name goes through
        // its substitute), each looked at once: a font seen before gives
        // nothing new.
        std::vector<std::string> families;
        std::vector<std::pair<QString, QString>> looked; // family and style of the fonts looked at
        for (const char* face : {"SimSun", "\xE9\xBB\x91\xE4\xBD\x93", "Noto Serif CJK SC", "Noto Sans CJK SC"}) {
            const std::string family = SubstituteFontFamily(face);
            if (std::find(families.begin(), families.end(), family) != families.end())
                continue;
            families.push_back(family);
            const QRawFont font = QRawFont::fromFont(QFont(QString::fromStdString(family)));
            if (!font.isValid())
                continue;
            const std::pair<QString, QString> name{font.familyName(), font.styleName()};
            if (std::find(looked.begin(), looked.end(), name) != looked.end())
                continue;
            looked.push_back(name);
            const QList<quint32> radicalGlyphs = font.glyphIndexesForString(radicals);
            if (radicalGlyphs.size() != radicals.size())
                continue;
            // The radicals still open, by their glyph.
            std::vector<std::pair<quint32, std::size_t>> open;
            for (qsizetype i = 0; i < radicalGlyphs.size(); ++i)
                if (table.ideograph[static_cast<std::size_t>(i)] == 0 && radicalGlyphs[i] != 0)
                    open.emplace_back(radicalGlyphs[i], static_cast<std::size_t>(i));
            if (open.empty())
                continue;
            std::sort(open.begin(), open.end());
            const QList<quint32> ideographGlyphs = font.glyphIndexesForString(ideographs);
            if (ideographGlyphs.size() != ideographs.size())
                continue;
            // The first ideograph of each radical's glyph.
            for (qsizetype i = 0; i < ideographGlyphs.size(); ++i) {
                const quint32 glyph = ideographGlyphs[i];
                if (glyph == 0)
                    continue;
                for (auto it = std::lower_bound(open.begin(), open.end(), std::make_pair(glyph, std::size_t{0}));
                     it != open.end() && it->first == glyph; ++it) {
                    char16_t& slot = table.ideograph[it->second];
                    if (slot == 0)
                        slot = static_cast<char16_t>(0x4E00 + i);
                }
            }
        }
        for (char16_t r = kRadicalsFirst; r <= kRadicalsLast; ++r) {
            char16_t& slot = table.ideograph[r - kRadicalsFirst];
            const QString compatible = QString(QChar(r)).normalized(QString::NormalizationForm_KC);
            if (slot == 0 && compatible.size() == 1 && compatible[0].unicode() >= 0x4E00 &&
                compatible[0].unicode() <= 0x9FFF)
                slot = compatible[0].unicode();
        }
    });
    return table;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four-digit hex code at map[at] ("<" at - 1, ">" at + 4); -1 when none.
int Code4(const QByteArray& map, qsizetype at) {
    if (at < 1 || at + 4 >= map.size() || map[at - 1] != '<' || map[at + 4] != '>')
        return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = HexValue(map[at + i]);
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

void PutCode4(QByteArray& map, qsizetype at, int value) {
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 3; i >= 0; --i) {
        map[at + i] = hex[value & 0xF];
        value >>= 4;
    }
}

void MendCode(QByteArray& map, qsizetype at) {
    const int code = Code4(map, at);
    if (code < kRadicalsFirst || code > kRadicalsLast)
        return;
    if (const char16_t ideograph = IdeographOfRadical(static_cast<char16_t>(code)))
        PutCode4(map, at, ideograph);
}

} // namespace

char16_t IdeographOfRadical(char16_t codePoint) {
    if (codePoint < kRadicalsFirst || codePoint > kRadicalsLast)
        return 0;
    return Radicals().ideograph[codePoint - kRadicalsFirst];
}

void MendToUnicodeMap(QByteArray& map) {
    // Entries of a bfrange section, one a line: "<first> <last> <code>" or
    // "<first> <last> [<code> <code> ...]". A code of a range of several
    // glyphs counts up through them and is left alone; a single glyph's
    // code and the codes of an array each stand for one glyph.
    qsizetype line = 0;
    while (line < map.size()) {
        qsizetype end = map.indexOf('\n', line);
        if (end < 0)
            end = map.size();
        const int first = Code4(map, line + 1);
        const int last = Code4(map, line + 8);
        if (first >= 0 && last >= 0 && line + 14 < end) {
            const qsizetype dest = line + 14;
            if (map[dest] == '[') {
                for (qsizetype at = dest + 2; at + 4 < end; at += 7)
                    MendCode(map, at);
            } else if (first == last) {
                MendCode(map, dest + 1);
            }
        }
        line = end + 1;
    }
}

TQPdfTextDevice::TQPdfTextDevice(QIODevice* target) : target_(target) {
    QIODevice::open(QIODevice::WriteOnly);
}

TQPdfTextDevice::~TQPdfTextDevice() { Finish(); }

bool TQPdfTextDevice::Pass(const QByteArray& bytes) {
    if (!failed_ && !bytes.isEmpty() && target_->write(bytes) != bytes.size())
        failed_ = true;
    return !failed_;
}

qint64 TQPdfTextDevice::writeData(const char* data, qint64 size) {
    pending_.append(data, size);
    for (;;) {
        if (!inMap_) {
            const qsizetype start = pending_.indexOf(kMapStart);
            if (start < 0) {
                // All but what could be the start of a marker goes on.
                const qsizetype keep = std::min<qsizetype>(pending_.size(), sizeof kMapStart - 2);
                Pass(pending_.left(pending_.size() - keep));
                pending_.remove(0, pending_.size() - keep);
                break;
            }
            Pass(pending_.left(start));
            pending_.remove(0, start);
            inMap_ = true;
        }
        const qsizetype end = pending_.indexOf(kMapEnd, sizeof kMapStart - 1);
        if (end < 0) {
            if (pending_.size() > kLongestMap) {
                Pass(pending_);
                pending_.clear();
                inMap_ = false;
            }
            break;
        }
        QByteArray map = pending_.left(end + qsizetype(sizeof kMapEnd - 1));
        pending_.remove(0, map.size());
        MendToUnicodeMap(map);
        Pass(map);
        inMap_ = false;
    }
    return failed_ ? -1 : size;
}

bool TQPdfTextDevice::Finish() {
    Pass(pending_);
    pending_.clear();
    inMap_ = false;
    return !failed_;
}

void TQPdfTextDevice::close() {
    Finish();
    QIODevice::close();
}
