#include "output/modTQImageExport.h"
#include "output/modTQPrint.h"

#include <algorithm>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <memory>

#include "lang/modTQMessage.h"
#include "lang/modTQStringIds.h"
#include "model/modTQMainScore.h"
#include "model/modTQWorkProgress.h"
#include "platform/gui/TQBitmap.h"
#include "platform/gui/TQQtCanvas.h"
#include "render/modTQMainView.h"
#include "model/modTQRowQuery.h"
#include "platform/core/TQFiles.h"

bool IsJpegFileName(const std::string& name) {
    const std::string ext = ExtractFileExt(name);
    return SameText(ext, ".jpg") || SameText(ext, ".jpeg");
}

std::string StripPageSuffix(const std::string& name) {
    const std::string ext = ExtractFileExt(name);
    std::string base = name.substr(0, name.size() - ext.size());
    const std::size_t stop = base.size() >= 5 ? base.size() - 5 : 0;
    for (std::size_t i = base.size(); i > stop; --i) {
        if (base[i - 1] != '_')
            continue;
        bool digits = true;
        for (std::size_t k = i; k < base.size(); ++k)
            if (base[k] < '1' || base[k] > '9')
                digits = false;
        if (digits)
            base.resize(i - 1);
        break;
    }
    return base + ext;
}

bool IsPdfFileName(const std::string& name) {
    return SameText(ExtractFileExt(name), ".pdf");
}

std::string ExportNameWithExtension(const std::string& chosen, TExportFormat format) {
    if (IsJpegFileName(chosen) || IsPdfFileName(chosen) || SameText(ExtractFileExt(chosen), ".bmp"))
        return chosen;
    return chosen + (format == efJpeg ? ".jpg" : format == efPdf ? ".pdf" : ".bmp");
}

std::vector<std::string> ExportFileNames(const std::string& name, int pageCount) {
    if (pageCount <= 1)
        return {name};
    const std::string stripped = StripPageSuffix(name);
    const std::string ext = ExtractFileExt(stripped);
    const std::string base = stripped.substr(0, stripped.size() - ext.size());
    std::vector<std::string> names;
    for (int p = 1; p <= pageCount; ++p)
        names.push_back(base + "_" + std::to_string(p) + ext);
    return names;
}

int CountExportPages() {
    int count = static_cast<int>(frmMainTQ->PageSets[0].size());
    while (count > 0 && IsPageEmpty(count - 1, 0))
        --count;
    return count;
}

namespace {

constexpr int kWriteErrorId = 1043;

// Writes image under name, in the format its extension names, through the
// safe replacement of files. A failure is told: an image that cannot be made
// with errorId (1026, 1066: they advise a smaller image), a file that cannot
// be written with the write error and its name.
bool SaveImageFile(const QImage& image, const std::string& name, bool inColor, int errorId) {
    std::string bytes;
    if (!EncodeImageFile(image, IsJpegFileName(name) ? TImageFormat::Jpeg : TImageFormat::Bmp, !inColor, -1, bytes)) {
        MessageById(mbOK, errorId, "", mkError);
        return false;
    }
    if (!WriteFileAtomic(name, bytes)) {
        MessageById(mbOK, kWriteErrorId, "\n" + name, mkError);
        return false;
    }
    return true;
}

// A multi-page export that stopped: nothing was written; says so with the
// number of pages and the file that could not be written.
void NoPageWritten(std::size_t pages, const std::string& failed) {
    MessageById(mbOK, sidNoPageImageWritten, std::to_string(pages) + "\n" + failed, mkError);
}

} // namespace

std::vector<std::string> ExportPdf(TMainView& view, const std::string& name, const TExportOptions& options,
                                   bool* declined) {
    if (declined)
        *declined = false;
    if (FileExists(name) && !AgreesToReplace("\n" + name)) {
        if (declined)
            *declined = true;
        return {};
    }
    // The PDF page is the score's paper, edge to edge. Points on the page
    // are counted at 1200 per inch: the PDF holds vectors and text, so the
    // resolution only sets how finely they are placed. No printer is set up
    // for a file.
    const QPageLayout paper(
        QPageSize(QSizeF(view.PaperWidth, view.PaperHeight), QPageSize::Inch, QString(), QPageSize::FuzzyMatch),
        view.PaperOri == 0 ? QPageLayout::Portrait : QPageLayout::Landscape, QMarginsF(0, 0, 0, 0));
    TPdfFileSink sink(name, paper, 1200);
    TPrintOptions print;
    print.AllPages = options.Range == erAllPages;
    print.InColor = options.InColor;
    print.PageNumberBase = options.PageNumberBase;
    if (!PrintPagesDirect(view, sink, print)) {
        MessageById(mbOK, kWriteErrorId, "\n" + name, mkError);
        return {};
    }
    return {name};
}

std::vector<std::string> ExportImages(TMainView& view, const std::string& chosenName,
                                      const TExportOptions& options, bool* declined) {
    if (declined)
        *declined = false;
    const std::string name = ExportNameWithExtension(chosenName, options.Format);
    if (IsPdfFileName(name))
        return ExportPdf(view, name, options, declined);
    const int exportPages = CountExportPages();
    const bool multi = options.Range == erAllPages && exportPages > 1;
    const std::vector<std::string> names = ExportFileNames(name, multi ? exportPages : 1);
    // A page that could never go in place (a name too long for its folder, a
    // folder of its name) stops the export before anything is drawn.
    if (multi)
        for (const std::string& n : names)
            if (!CanWriteFileAt(n)) {
                NoPageWritten(names.size(), n);
                return {};
            }
    std::string existing;
    for (const std::string& n : names)
        if (FileExists(n))
            existing += "\n" + n;
    if (!existing.empty() && !AgreesToReplace(existing)) {
        if (declined)
            *declined = true;
        return {};
    }

    const int errorId = IsJpegFileName(name) ? kJpegExportErrorId : kBmpExportErrorId;
    // (the work ends after the view is put back)
    const TWorkProgress work;
    TOutputStateGuard guard(view);
    view.ShowGrid = false;
    view.OutputInColor = options.InColor;
    view.PageNumberBase = options.PageNumberBase; // kept after the export
    if (options.Range == erSelectedArea) {
        TBitmap bitmap;
        if (!view.RenderSelectionToBitmap(bitmap, options.Width, 2)) {
            MessageById(mbOK, errorId, "", mkError);
            return {};
        }
        if (!SaveImageFile(bitmap.Image(), name, options.InColor, errorId))
            return {};
        return {name};
    }
    // The picture has the proportions of the page drawn at the picture's
    // zoom: cells are whole pixels at every zoom, so the screen page's
    // proportions would cut off the page's foot (and its page number) at
    // some screen zooms.
    view.OutputKind = 2;
    view.Zoom = static_cast<float>(options.Width) / view.PageWidthUnits;
    const int pageWidth = std::max(1, view.GetPageWidthPx());
    const int height = static_cast<int>(static_cast<long long>(options.Width) * view.GetPageHeightPx() / pageWidth);
    QImage image(options.Width, height > 0 ? height : 1, QImage::Format_RGB32);
    if (image.isNull()) {
        MessageById(mbOK, errorId, "", mkError);
        return {};
    }
    if (names.size() == 1) {
        view.CurPage = guard.Page();
        DrawPageOnImage(view, image);
        if (!SaveImageFile(image, names[0], options.InColor, errorId))
            return {};
        return names;
    }
    // Every page or none: each page goes into a temporary beside its file,
    // and only when all are written are they put in place together. A full
    // disk halfway, a rename that fails, or a run killed among the renames
    // leaves every old page file as it was (or, after the renames, every new
    // one in place).
    TAtomicFileSet pages;
    for (std::size_t i = 0; i < names.size(); ++i) {
        view.CurPage = static_cast<int>(i);
        DrawPageOnImage(view, image);
        std::string bytes;
        if (!EncodeImageFile(image, IsJpegFileName(names[i]) ? TImageFormat::Jpeg : TImageFormat::Bmp,
                             !options.InColor, -1, bytes)) {
            MessageById(mbOK, errorId, "", mkError);
            return {};
        }
        TAtomicFileWriter& file = pages.Add(names[i]);
        if (!file.Open() || !file.Write(bytes) || !file.Prepare()) {
            NoPageWritten(names.size(), names[i]);
            return {};
        }
        work.Step(static_cast<int>(i) + 1, static_cast<int>(names.size()));
    }
    if (!pages.Commit()) {
        NoPageWritten(names.size(), pages.Failed());
        return {};
    }
    return names;
}
