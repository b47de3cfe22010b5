// What the other pages ask of the batch viewer: they hand it an address or start it afresh
// through these verbs, and never write its boxes.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class QSpinBox;

struct BatchViewControls;
class BatchViewPage;

class BatchViewVerbs {
public:
    // Page may be null while the window is built; the page's own verbs then do nothing.
    BatchViewVerbs(BatchViewControls &c, BatchViewPage *Page) : c_(c), page_(Page) {}

    // The viewer's address box shows Url; nothing loads until the page is shown.
    void takeUrl(const QString &Url);
    // Url joins the address box's item list, once.
    void offerUrl(const QString &Url);
    // The address box, its items, the base page and the link list start afresh.
    void clearUrls();

    QString url() const;
    // The base page goes blank: no address to show.
    void blankBasePage();
    // The link list of an earlier page is let go.
    void clearLinks();
    // The page's number fields, for the window's one key filter.
    QList<QSpinBox *> numberFields() const;
    // The link list holds Links, another page's links to go through; the count field shows
    // one less than their number.
    void takeLinks(const QStringList &Links);

    // The page is turned to with an address: its base page loads and its links are listed.
    void pageShown();
    // A file is being handed from here to the WebGUI page: its messages go to the status bar.
    bool handingOver() const;

private:
    BatchViewControls &c_;
    BatchViewPage *page_;
};
