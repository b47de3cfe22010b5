// The download engine: the page-parts collection, the folder masks and single-file download,
// the style-sheet and script step (DownloadEngine.cpp, with the run's lists and fetches), and
// the image step, the page step and the whole-page run (DownloadEngineRun.cpp). It has no
// window: options come in as plain values, and the lists it fills are its own lists of lines,
// named after the list boxes and shared lists that show them, in their line formats. A sink
// hears every change so that a window can mirror the lists as the run goes; the engine may run
// on a worker thread.
#pragma once
#include "download/FetchCache.h"
#include "download/SaveTree.h"
#include "download/TextDecode.h"
#include "download/UrlMapper.h"
#include "html/HtmlRewrite.h"
#include "html/HtmlScan.h"
#include "base/StringList.h"
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct ListChange {
    enum Op { Add, Clear, Set, AddTop };
    std::string List;
    Op What = Add;
    std::string Line;               // Add
    std::vector<std::string> Lines; // Set
};

struct DownloadOptions {
    // Collection
    bool FromClipboard = false;             // CheckBoxHTMTFromClipboard
    std::string ClipboardHtml;              // GClipboardHtml
    int RemoveUrlRoot = 0;                  // RadioGroupRemoveUrlRoot
    std::string LocalFilename;              // BtnEditLocalFilename
    std::string CssSaveFolder;              // BtnEditCSSSaveFolder
    std::string BaseHref;                   // GBaseHref
    std::string BaseHrefFolder;             // GBaseHrefFolder
    std::vector<std::string> BrowserImages; // the main pane's images, when it shows this page
    // Style-sheet step
    int CharCodeMode = 0;      // RadioGroupCharCodeMode
    int RemoveCSSRoot = 0;     // RadioGroupRemoveCSSRoot
    int RemoveRelativeUp = 0;  // RadioGroupRemoveRelativeUp
    std::string CssUrlRoot;    // GCssUrlRoot
    // Image and page steps
    std::string WebRoot;            // GWebRoot
    std::string InhibitBaseDirPath; // GInhibitBaseDir
    bool InhibitBaseDir = false;    // CheckBoxInhibitBaseDir
    std::string PageUrlText;        // ComboBoxUrl (the saved-from comment, the "ZZ" copy)
    std::string SaveFolderBox;      // BtnEditHTMLPageSaveFolder
    std::string BaseWebDir;         // EditBaseWebDir
    int HTMLNodePosition = 0;       // the WebGUI page's node position
    int RemoveLinkCSSRoot = 0;      // RadioGroupRemoveLinkCSSRoot
    int RomoveHTMLSrcRoot = 0;      // RadioGroupRomoveHTMLSrcRoot
    int RemoveHrefRoot = 0;         // RadioGroupRemoveHrefRoot
    int RemoveUrlRelative = 0;      // RadioGroupRemoveUrlRelative
    int WebHreffRoot = 0;           // RadioGroupWebHreffRoot
    int EmptyElement = 0;           // the WebGUI page's empty element
    int CSSJavaChangeChaCode = 0;   // RadioGroupCSSJavaChangeChaCode
    std::string MadeFromTail = "\" by VORN-KYMBrowser -->"; // GMadeFromTail
    // Whole-page run
    bool DoNotEmptyFolder = false;  // CheckBoxDoNotEmptyFolder
    bool SaveLocalFile = false;     // CheckBoxSaveLocalFile
    bool FrameSelected = false;     // GFrameSelected
};

class DownloadEngine {
public:
    // Fetch: how one URL is fetched (as it goes on the wire); by default over HTTP, cut off
    // when Stop turns true.
    explicit DownloadEngine(FetchCache::Fetcher Fetch = {});

    DownloadOptions Opt;
    // Stop request of the run (the window's stop button disabled). Seen between files and by
    // the transfer in flight, which it cuts off: a stopped run writes nothing more.
    std::atomic<bool> Stop{false};
    // True while a step runs (on whatever thread).
    bool Running() const;
    // Asks the run to stop and waits, at most TimeoutMs, until no step runs any more: what
    // the window calls before it goes away. True when the engine is idle. The stop is for good:
    // a run begun later (one its caller had queued) ends at once, fetching and writing nothing.
    bool StopAndWait(int TimeoutMs = 10000);

    // The sink owns each change it hears (a list's lines can be many: they are not copied twice).
    // Heard, when given, names the lists the sink cares for: the others' changes are not made
    // (a run sets lists of tens of thousands of lines that no window shows).
    void SetSink(std::function<void(ListChange &&)> Sink, std::function<bool(const std::string &)> Heard = {})
    {
        sink_ = std::move(Sink);
        heard_ = std::move(Heard);
    }

    // A new run: a fresh fetch cache and fresh path claims (the fetches kept when asked, for
    // a run that continues what a look at the page began).
    void BeginRun(bool KeepFetches = false);
    // Connections this run opened to servers (kept alive between its requests).
    long ConnectionsOpened() const { return session_ ? session_->ConnectionsOpened() : 0; }
    // Fetches made so far in this run, by URL.
    std::shared_ptr<const HttpResponse> Fetched(const std::string &Url) { return cache_->Peek(Url); }

    // The lines of a list ("ListBoxPageCSS", "GTagValueList", ...).
    const std::vector<std::string> &Lines(const std::string &List);
    // The names of the lists the engine holds.
    std::vector<std::string> ListNames() const;
    void Clear(const std::string &List);
    void Add(const std::string &List, const std::string &Line);
    void Set(const std::string &List, const std::vector<std::string> &Lines);
    void Set(const std::string &List, std::vector<std::string> &&Lines);

    // --- folder masks and single-file download --------------------------------------------
    int MakeDirMaskList(const std::string &Path);
    int MakeRootTreeList(const std::string &Path, const std::string &WebRoot);
    std::string GetMaskedLocalFilename(const std::string &Path) const;
    // Url to its mirrored, masked path under Folder; lines into ListName and the download
    // lists. 0 when it ran (whatever the download gave), -1 without a usable folder.
    int DoDownloadFile(const std::string &Url, const std::string &Folder, const std::string &Root,
                       const std::string &ListName);

    // --- page parts collection ----------------------------------------------------------
    // Source 0: Url from the web; 1: Url is a local file. 0 when the collection ran, -1 when
    // there was nothing to collect (InfoLabel tells).
    int MainTopGetPageImageCSS(const std::string &Url, int Source);
    std::string InfoLabel;       // the caller's label
    std::string DeclaredCharset; // GDeclaredCharsetName after the run ("" when the page declares none)
    std::string WorkingText;     // the converted page text, as the memo shows it
    std::string AggregatedText;  // MemoTopCSSText
    std::string ClipboardHtml;   // GClipboardHtml after its "./" removals
    std::string PageBaseUrl;     // the base the references were resolved against

    // --- style-sheet and script step ------------------------------------------------------
    int MainTopCSSdownload(const std::string &Url, const std::string &SaveFolder, const std::string &BaseWebDir,
                           int Mode);
    int MainTopJSdownload(const std::string &Url, const std::string &SaveFolder, int Mode);

    // --- image step ------------------------------------------------------------------------
    // The images of ListBoxBodyPageCSSImage into the mirrored tree under Folder; the attempts
    // go on top of ListName. Always 0, also after a stop (seen before each image).
    int MainTopImagedownload(const std::string &Url, const std::string &Folder, const std::string &WebDir,
                             const std::string &ListName = "ListBoxBodyImageDownloaded", int Mode = 0);
    int ImageCount = 0;          // LabeDLCnt
    std::string LastWebFile;     // LabelWebFile
    std::string LastLocalFile;   // LabelLocalFile

    // --- page step ------------------------------------------------------------------------
    // The page's HTML, converted to Shift_JIS, its references to the files this run saved
    // made relative to the saved page, into LP under SaveFolder. 0, or -1 when the page could
    // not be fetched (InfoLabel tells) or SaveFlag 1 finds no save folder.
    int MainTopPageHTMLdownload(const std::string &Url, const std::string &LocalName, const std::string &SaveFolder,
                                int SaveFlag = 0);
    std::string GlobalFile;   // GGlobalFile: the page file written
    std::string KeptPageFile; // the user's file the page would have replaced, kept as it was
    std::string PageCharset;  // GPageCharset
    std::string PageHtml;     // the rewritten page, as written
    std::string PageEncoding; // the encoding the page was read in (a Western one: the page is kept in it)
    // The page as RichEditpageHTML shows it: a page kept in its Western encoding read in it, so
    // that its bytes are not shown as the Shift_JIS they are not.
    std::string PageHtmlShown() const { return ShownAsSjis({PageHtml, PageEncoding}); }

    // --- whole-page run -------------------------------------------------------------------
    // Steps 1 to 4 with the stop checks, the re-rooting of the saved style sheets and the
    // post-run lists. 0 on success, -1 when it stopped or a step failed (Message tells when
    // the window must say so).
    int DownloadAll(const std::string &Url, const std::string &LocalName, const std::string &SaveFolder,
                    bool FreshRun = true);
    // A first look at the page: 1 frameset, 2 inline frames, 0 an ordinary page, -1 when it
    // cannot be fetched. Frames gets the frame sources, Text the page in Shift_JIS.
    int PageKind(const std::string &Url, std::vector<std::string> &Frames, std::string &Text);
    // The charset post-pass over saved style sheets and scripts (both options at item 1).
    int AdjustCSSDownloadFile(const std::vector<std::string> &Files, int RemoveCSSRootItem);
    std::string Message;      // a message box text for the window, "" when none
    int WriteFailures = 0;    // files of this run fetched but not written
    int KeptUserFiles = 0;    // files of this run changed since an earlier run wrote them, kept as "YY_" + name
    std::string MainPageFile; // GMainPageFile
    // Re-roots every style sheet this run saved so that each reference names the file saved
    // for it, relative to the sheet's own file. Files: the sheets' paths (all when empty).
    void TopImageCSSRemoveFirstSlash(const std::vector<std::string> &Files = {});
    // The local file this run saved for a URL ("" when none), relative to the save folder.
    std::string SavedRel(const std::string &AbsUrl) const;

    // Files in the save folder that this program did not write and this run would replace
    // (the user's own): held, not written, until the user answers. Absolute paths.
    std::vector<std::string> HeldUserFiles() const;
    // Replace: writes them over the user's files; otherwise they stay the user's and are listed
    // as not obtained. The number written.
    int ResolveHeldUserFiles(bool Replace);

    // Folders created by this engine's writes since the last call, for the window's list.
    std::vector<std::string> TakeCreatedFolders();
    // The save tree of a folder (manifest and writes), made on first use.
    SaveTree &Tree(const std::string &Folder);
    UrlMapper &Mapper(const std::string &Folder);

private:
    HttpResponse fetchOnce(const std::string &Key);
    std::string pageKey_; // the fetch key of the run's page, fetched under a page's bound
    static std::string pageKeyOf(const std::string &Url)
    {
        std::string k = UrlKey(Url);
        if (!k.empty() && k.back() == '?') k.pop_back(); // as the run's cache asks for it
        return k;
    }
    std::vector<HttpResponse> fetchMany(const std::vector<std::string> &Keys);
    std::string pageEncoding_; // the page's encoding, for the query of its references
    StringList &list(const std::string &name);
    // A list given as a CR LF text: split into its lines when something reads the list (the
    // run's joined sheets are tens of thousands of lines that nobody may read).
    void setLinesOf(const std::string &List, std::string Text);
    // The same for a list whose lines are AggregatedText's: the text is not copied for it, and
    // is split when something reads the list.
    void setLinesOfAggregate(const std::string &List);
    // AggregatedText emptied, its room kept for this run's joined text (up to kKeptJoinedRoom);
    // a list whose lines are its lines keeps them.
    void releaseAggregate();
    void forgetUnsplit(const std::string &List);
    const DecodedText &decoded(const std::string &Url, FetchedKind Kind);
    // The page's text decoded once per run: the collection and the page step read the same bytes.
    const DecodedText &decodedPage(const std::string &Raw, const std::string &ContentType);
    std::string fetchPageText(const std::string &Url, int Source, std::string &EffectiveUrl,
                              std::string &ContentType, bool &Ok);
    void sheetRefs(const std::string &SheetUrl, const std::string &Text, bool Css);
    // What the page's sheets and style elements name by url() (FetchKey of each): a name read
    // as CSS reads it, which the image step takes as it stands, however odd it looks.
    std::set<std::string> cssNamed_;
    // The page step's rewrite of a page text (Tokens: its scan), for a page saved at PageRel
    // under Root.
    std::string rewritePageHtml(const std::string &Html, const std::vector<HtmlToken> &Tokens,
                                const std::string &Url, const std::string &PageRel, const std::string &Root);
    // A sheet's text with its comments blanked, made once for the collection's two passes.
    const std::string &blanked(const std::string &SheetUrl, const std::string &Text);
    std::map<std::string, std::pair<std::pair<std::size_t, std::size_t>, std::string>> blanked_; // url -> (size, hash) of the text, blanked
    std::string rewriteSheet(const std::string &Css, const std::string &SheetUrl, const std::string &FromRel,
                             UrlMapper &M);
    // What a sheet's copy holds: Rewritten, or the fetched bytes themselves when nothing was
    // rewritten in Decoded and its decoding changed no more than line ends.
    std::string sheetCopy(const std::string &Url, const std::string &Decoded, std::string Rewritten);
    void finishTrees();
    void addTop(const std::string &List, const std::string &Line);
    bool stopNow() const { return Stop; }
    // Marks a step as running for StopAndWait.
    struct Busy {
        explicit Busy(DownloadEngine &e);
        ~Busy();
        DownloadEngine &e_;
    };
    mutable std::mutex busyM_;
    std::condition_variable busyCv_;
    int busy_ = 0;
    std::atomic<bool> closed_{false}; // StopAndWait was called
    void recordSaved(const std::string &Url, const std::string &Rel);
    // A name for the list of files not obtained, unless it stands there already.
    void addNotObtained(const std::string &Name);
    // A file fetched but not written: a not-obtained line with the reason, counted.
    void writeFailed(const std::string &List, const std::string &Url, const std::string &Local, const SaveResult &R);
    // Counts a file not written and keeps its reason for the run's message.
    void countWriteFailure(const SaveResult &R);
    // "書き込めなかったﾌｧｲﾙ: N 個" with the reasons met, "" when every file was written.
    std::string writeFailureSummary() const;
    std::vector<std::string> writeReasons_;
    std::set<std::string> keptListed_; // the user's versions kept beside, already listed
    std::string keptSummary() const;
    void status(const std::string &Text);
    struct SheetFile {
        std::string Rel, Url;
        bool Css;
    };
    std::vector<SheetFile> sheetFiles_;
    std::map<std::string, std::string> savedRel_; // url key -> rel path
    std::string saveRoot_;
    // The leading folders the steps leave out of a same-site path (the page's web folder, the
    // masks), so that a sheet names its images where the image step puts them.
    std::vector<std::string> prefixes_;
    bool wholeRun_ = false; // inside DownloadAll
    bool holdManifest_ = false; // finishTrees leaves the manifests for the end of the run

    FetchCache::Fetcher fetch_;
    std::unique_ptr<HttpSession> session_; // one per run: its connections serve every step
    std::unique_ptr<FetchCache> cache_;
    std::map<std::string, StringList> lists_;
    std::map<std::string, std::string> unsplit_; // texts of the lists set by setLinesOf, not yet read
    std::string aggregateLines_; // the list whose lines are AggregatedText's, not yet read ("" none)
    // The room of the last run's joined texts, for the next run's (up to kKeptJoinedRoom each).
    static constexpr std::size_t kKeptJoinedRoom = std::size_t(8) << 20;
    std::string scanRoom_, shownRoom_;
    std::map<std::string, DecodedText> decoded_;
    struct PageDecode {
        std::string Raw, ContentType;
        DecodedText Text;
        std::optional<std::vector<HtmlToken>> Tokens; // of Text.Sjis, once asked for
    };
    // The tokens of a page text: the decoded page's are scanned once for the steps that read it.
    const std::vector<HtmlToken> &pageTokens(const std::string &Text);
    std::vector<HtmlToken> otherTokens_;
    std::optional<PageDecode> pageDecode_;
    std::map<std::string, std::unique_ptr<SaveTree>> trees_;
    std::map<std::string, std::unique_ptr<UrlMapper>> mappers_;
    std::function<void(ListChange &&)> sink_;
    std::function<bool(const std::string &)> heard_;
    bool hears(const std::string &List) const { return sink_ && (!heard_ || heard_(List)); }
    std::vector<std::string> created_;
};

// What the first look at a page found before a whole-page run.
struct PageLook {
    int Kind = 0;     // -1 no page, 0 a page, 1 a frameset, 2 a page with inline frames
    bool Ran = false; // the run itself went on after the look
    std::vector<std::string> Frames;
    std::string Text;     // the page in Shift_JIS
    std::string BaseHref; // the folder of its <base href>, "" when none
};
// The whole-page run as the download button starts it, once the window has put its options
// into E.Opt: a first look at the page (its kind, frames and base), then, for a page or a page
// with inline frames, DownloadAll into Folder. A frameset is looked at only. Seen hears the look
// before the run begins (from the thread that runs this). DownloadAll's result, or the look's
// kind when no run went on.
int DownloadWholePage(DownloadEngine &E, const std::string &Url, const std::string &LocalName,
                      const std::string &Folder, bool FromClipboard, PageLook &Look,
                      const std::function<void(const PageLook &)> &Seen = {});

// The charset that a "charset=" anywhere in a page names: "Shift_JIS", "euc-jp", "utf-8" or
// "iso-2022-jp", the first of them that any names, whatever the order in the page ("" for none).
std::string DeclaredCharsetIn(std::string_view Raw);
// True when a page of this many bytes is more than a run reads whole; the label that says so.
bool PageTooLarge(std::size_t Bytes);
std::string PageTooLargeText(const std::string &Url);
// Why the page at Url could not be fetched (R its answer), in the user's words: too large, a
// redirect loop, the server's status, no answer, a cut transfer.
std::string FetchFailureText(const std::string &Url, const HttpResponse &R);

// 1 for a frameset page, 2 for a page with an iframe, 0 otherwise; List gets the frame sources.
int GetHTMLType(const std::string &Html, const std::string &Url, std::vector<std::string> &List);
// The same with the page's tokens scanned already.
int GetHTMLType(const std::string &Html, const std::vector<HtmlToken> &Tokens, const std::string &Url,
                std::vector<std::string> &List);

// True for a <link> tag whose target a browser loads with the page: a style sheet or an icon
// (also a tag without rel). Neighbour pages (rel="next", "prev", "up", "home" ...), alternates
// and the like are no part of the page.
bool IsRequisiteLink(std::string_view Tag);

// The URLs of a srcset value's candidates, as [begin, end) offsets in order (descriptors and
// separators left out).
std::vector<std::pair<std::size_t, std::size_t>> SrcsetUrls(std::string_view Srcset);

// The text before a second "http://" that begins at position 6 or later.
std::string CutAtSecondUrl(const std::string &S);
