// Small routines of the main window that every page uses: folder creation with a status
// text, the missing-folder message, captions, the process-state panel, the charset label
// rename, number-only fields, and the download page's address handed on.
#pragma once
#include "platform/BoxItems.h"
#include "platform/BrowserWaits.h"
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class TListBox;
class QRect;
class QSpinBox;
class QTabWidget;
class QWidget;
class TAMainForm;
class TWebbrowser;

// Modal message boxes of the window go through here, so tests can see them without a
// blocking dialog. An empty hook shows a real box.
using MessageBoxHook = std::function<void(const QString &text)>;
void setMessageBoxHook(MessageBoxHook hook);
void ShowMessageBox(QWidget *parent, const QString &text);

// Opens Url (Shift_JIS) in the desktop's browser; when that cannot be done (no opener
// installed, or it would not start) the user is told so. True when it was opened.
bool OpenInDesktopBrowser(QWidget *parent, const std::string &Url);

// The text of the missing-folder message: "〔 Mark 〕" then "【 Text 】".
QString MsgFolderNotExistsText(const std::string &Text, const std::string &Mark, int Id);
// Shows it modally. The first form is (CallerText, Folder, Id); the second, used by the
// download and WebGUI pages, (Path, Mark, Spare, Id). Reserved/Text is only emptied.
void MsgFolderNotExists(const std::string &CallerText, const std::string &Folder, int Id, std::string &Reserved);
void MsgFolderNotExists(const std::string &Path, const std::string &Mark, int Spare, int Id, std::string &Text);

void AppTitleCaption(TAMainForm &form, const std::string &Name, int Mode);
void SetFormCaption(TAMainForm &form, const std::string &Url);
// Panel 5 of the status bar := " [ State ]": a step of long work tells what runs (the work runs
// off the window's thread, so the text shows without a pump).
void ShowProcessState(TAMainForm &form, const std::string &State);
// A notice across the main window's status bar for some seconds (a refused or dropped
// action the user must hear about); the panels come back after it.
void ShowStatusNotice(TAMainForm &form, const QString &text);

// At a batch's end: the status bar names the pages of Left still loading (nothing when none
// is), and the notice follows them: a page that finishes leaves it, and it goes with the last.
// A later batch's report replaces it.
void ReportBatchPagesLeftLoading(TAMainForm &form, const BatchPagesLeft &Left);
// The status bar's text for a batch's pages left loading.
QString BatchPagesLeftLoadingText(const QStringList &Urls);

// Number fields take digits and keep their editing keys (Backspace, Delete, arrows, Home,
// End, Tab, Enter and shortcuts); any other typed character is dropped.
bool CommonkeyPressAccepts(int key, Qt::KeyboardModifiers mods, const QString &text);
void CommonkeyPress(QSpinBox *spin);

// The download page takes Url as its current page (DownloadPage::setMainBaseDir), and
// the address it spread goes on to the other pages.
void SetMainBaseDir(TAMainForm &form, const std::string &Url);
// The download page's page is the one the WebGUI page edits and the IP tools look up.
void HandOnDownloadPage(TAMainForm &form, const QString &Page);
void SetGUIUrl(TAMainForm &form, const std::string &Url);

// Where the window goes: the size it asks for, never more than the available area, and
// inside that area (left where it is when it already lies inside).
QRect FitWindowGeometry(const QRect &Asked, const QRect &Available);
// The search page's top panel asked to be H high; it is fitted now and whenever the page's
// height changes, so the panes below keep at least a third of the window's height.
void setSearchTopHeight(TAMainForm &form, int H);
void fitSearchTopHeight(TAMainForm &form);
// The height of the area above the lower pages at which the top page in front shows its rows
// whole down to the one that holds Last, at the window's width (0 when Last is not on that
// page's scrolled rows).
int TopAreaHeightShowing(TAMainForm &form, QWidget *Last);
