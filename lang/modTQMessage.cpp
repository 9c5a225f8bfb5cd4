/*
 * Turns a message kind into a caption string id and an icon page, and builds each message box from
 * a string id, an extra text, a kind and a button set. BuildMessageForm fills a TMessageRequest,
 * RunMessageForm shows it through MessageBoxes() and hands back the modal result, and the public
 * Message* members chain the two. InstallMessageByIdHandler routes the lower layers' MessageById
 * through the global Language object. ConfirmOverwrite asks the overwrite question only when the
 * named file already exists.
 */
#include "lang/modTQMessage.h"

#include <filesystem>

#include "lang/modTQLanguage.h"

// A value outside the four kinds falls through the switch and gets the warning caption.
int KindCaptionId(TMsgKind kind) {
    switch (kind) {
    case mkWarning: return 1048;
    case mkError: return 1051;
    case mkInformation: return 1049;
    case mkConfirmation: return 1050;
    }
    return 1048;
}

// A value outside the four kinds gets page 0, the warning page.
int KindIconPage(TMsgKind kind) {
    switch (kind) {
    case mkWarning: return 0;
    case mkError: return 3;
    case mkInformation: return 2;
    case mkConfirmation: return 1;
    }
    return 0;
}

void InstallMessageByIdHandler() {
    // Only the button set picks the member; mbOK and any unlisted set both end in MessageOk. No
    // dontShow pointer is passed, so boxes raised this way never have the check box.
    SetMessageByIdHandler([](TMsgButtons buttons, int id, const std::string& extra, TMsgKind kind) {
        switch (buttons) {
        case mbYesNo: return Language->MessageYesNo(id, extra, kind);
        case mbYesNoCancel: return Language->MessageYesNoCancel(id, extra, kind);
        case mbSaveDontSaveCancel: return Language->MessageSaveDontSaveCancel(id, extra, kind);
        case mbYesNoAndCancel: return Language->MessageYesNoAndCancel(id, extra, kind);
        case mbOK: break;
        }
        return Language->MessageOk(id, extra, kind);
    });
}

TMessageRequest TLanguage::BuildMessageForm(int id, const std::string& extra, TMsgKind kind, TMsgButtons buttons,
                                           bool withCheckBox, int dontShowId) const {
    TMessageRequest req;
    req.kind = kind;
    req.buttons = buttons;
    req.id = id;
    req.caption = GetString(KindCaptionId(kind));
    // An id below 1 shows extra alone under the bare kind caption; otherwise the id goes into the
    // caption and its string leads the text, e.g. id 2701 gives caption "<kind caption> - 2701".
    if (id < 1) {
        req.text = extra;
    } else {
        req.caption += " - " + std::to_string(id);
        req.text = GetString(id) + extra;
    }
    if (withCheckBox) {
        // A dontShowId of 0 picks the shared check-box string.
        req.dontShowText = GetString(dontShowId == 0 ? kDontShowAgainId : dontShowId);
        // The box is there whenever the caller asks for it; without a string
        // table it keeps the form's own text.
        if (req.dontShowText.empty())
            req.dontShowText = "Do not show this again";
    }
    return req;
}

int TLanguage::RunMessageForm(const TMessageRequest& request, bool* dontShow) {
    TMessageResult r = MessageBoxes().Show(request);
    // The flag is only ever set; an unticked box leaves the caller's value as it was.
    if (dontShow && r.dontShow)
        *dontShow = true;
    // The OK button of a one-button box is the Yes button.
    if (r.modalResult == mrOk)
        return mrYes;
    return r.modalResult;
}

int TLanguage::MessageYesNoCancel(int id, const std::string& extra, TMsgKind kind, bool* dontShow,
                                  int dontShowId) {
    // The check box appears exactly when the caller passes a dontShow pointer.
    return RunMessageForm(BuildMessageForm(id, extra, kind, mbYesNoCancel, dontShow != nullptr, dontShowId),
                      dontShow);
}

int TLanguage::MessageSaveDontSaveCancel(int id, const std::string& extra, TMsgKind kind) {
    return RunMessageForm(BuildMessageForm(id, extra, kind, mbSaveDontSaveCancel, false, 0), nullptr);
}

int TLanguage::MessageYesNoAndCancel(int id, const std::string& extra, TMsgKind kind) {
    return RunMessageForm(BuildMessageForm(id, extra, kind, mbYesNoAndCancel, false, 0), nullptr);
}

int TLanguage::MessageYesNo(int id, const std::string& extra, TMsgKind kind, bool* dontShow,
                            int dontShowId) {
    return RunMessageForm(BuildMessageForm(id, extra, kind, mbYesNo, dontShow != nullptr, dontShowId),
                      dontShow);
}

int TLanguage::MessageOk(int id, const std::string& extra, TMsgKind kind, bool* dontShow, int dontShowId) {
    return RunMessageForm(BuildMessageForm(id, extra, kind, mbOK, dontShow != nullptr, dontShowId), dontShow);
}

bool TLanguage::ConfirmOverwrite(const std::string& fileName, const std::string& defaultExt) {
    if (fileName.empty())
        return true;
    std::filesystem::path p(fileName);
    std::string name = fileName;
    // The default extension is added only when the name has none, e.g. "song" with "tq" is checked
    // as "song.tq".
    if (p.extension().empty() && !defaultExt.empty())
        name += "." + defaultExt;
    std::error_code ec;
    auto st = std::filesystem::status(name, ec);
    // A status error, a missing file or a directory returns true without asking.
    if (ec || !std::filesystem::exists(st) || std::filesystem::is_directory(st))
        return true;
    // The leading "\n" puts the name on its own line, as AgreesToReplace expects.
    return AgreesToReplace("\n" + name);
}
