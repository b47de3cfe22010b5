// What the other pages ask of the batch viewer: they hand it an address or start it afresh
// through these verbs, and never write its boxes.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class QSpinBox;

struct BatchViewControls;

class BatchViewVerbs {
public:
    explicit BatchViewVerbs(BatchViewControls &c) : c_(c) {}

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

private:
    BatchViewControls &c_;
};
