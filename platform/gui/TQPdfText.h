#pragma once
// The text of Chinese in a PDF file as it was typed.
//
// Qt's PDF writer tells a reader which character each glyph of an embedded
// font stands for (the font's ToUnicode map) by asking the font, for every
// code point from 0 up, which glyph it has, and taking the first code point
// that gives the glyph. The CJK fonts give the glyph of an ideograph also for
// the Kangxi radical and the CJK radical that look like it (U+2F63 and U+751F
// for 生, U+2ED3 and U+957F for 长), and the radicals come first: a reader of
// the PDF (search, copy, pdftotext) gets radicals in place of the text.
//
// TQPdfTextDevice passes a PDF on to another device and, in each ToUnicode
// map that goes through, puts the ideograph in place of such a radical. The
// maps are plain text and each code point keeps its length, so every byte of
// the file stays where the writer put it (its cross-reference table holds).
#include <QByteArray>
#include <QIODevice>

class TQPdfTextDevice : public QIODevice {
public:
    // target must be open for writing and outlive this device.
    explicit TQPdfTextDevice(QIODevice* target);
    ~TQPdfTextDevice() override;
    // Passes on what is held back; false when the target refused a write.
    bool Finish();
    bool Failed() const { return failed_; }
    void close() override;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Pass(const QByteArray& bytes);
    QIODevice* target_;
    QByteArray pending_; // bytes not yet passed on: the start of a map, or of its marker
    bool inMap_ = false;
    bool failed_ = false;
};

// The ideograph whose glyph the radical's code point shares in the program's
// Chinese fonts; 0 when the code point is no such radical.
char16_t IdeographOfRadical(char16_t codePoint);

// Puts the ideographs in place of radicals in the text of one ToUnicode map
// (from "begincmap" to "endcmap"): in single-glyph entries and in arrays;
// the length of the text does not change.
void MendToUnicodeMap(QByteArray& map);
