#include "favbrowse/FavoritesMenu.h"
#include "favbrowse/SiteUrls.h"
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>

namespace {
// Looked up once: the style's icon lookup is slow enough to show in the start time.
QIcon imageIcon(int index)
{
    static const QIcon folder = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    static const QIcon file = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return index == 0 ? folder : file;
}

// A caption is shown as it is: "&" is not a hot-key marker here.
QString menuText(const std::string &caption) { return QString::fromUtf8(caption).replace(QLatin1Char('&'), QStringLiteral("&&")); }

const char *kPending = "vkFavPending";
} // namespace

TFavoritesMenu::TFavoritesMenu(QObject *Owner) : QObject(Owner) {}

void TFavoritesMenu::Build(std::shared_ptr<const std::vector<FavoriteNode>> Tree)
{
    tree_ = std::move(Tree);
    if (!MenuItem || !tree_) return;
    MenuItem->setToolTipsVisible(true);
    addEntries(MenuItem, *tree_);
}

void TFavoritesMenu::addEntries(QMenu *Parent, const std::vector<FavoriteNode> &Nodes)
{
    // An empty folder says so, rather than opening a blank submenu.
    if (Nodes.empty() && Parent != MenuItem) Parent->addAction(QStringLiteral("（空）"))->setEnabled(false);
    for (const FavoriteNode &n : Nodes) {
        if (n.folder) {
            QMenu *sub = Parent->addMenu(imageIcon(ImageFolder), menuText(n.caption));
            sub->setToolTipsVisible(true);
            const std::vector<FavoriteNode> *children = &n.children;
            // Filled on first opening; the tree lives as long as this object.
            auto fill = [this, sub, children] {
                if (!sub->property(kPending).toBool()) return;
                sub->setProperty(kPending, false);
                addEntries(sub, *children);
            };
            sub->setProperty(kPending, true);
            connect(sub, &QMenu::aboutToShow, this, fill);
            continue;
        }
        QAction *a = Parent->addAction(imageIcon(ImageUrl), menuText(n.caption));
        const QString url = QString::fromUtf8(n.url);
        a->setToolTip(url);
        a->setData(url);
        connect(a, &QAction::triggered, this, [this, a] { emit OnUrlClick(a, a->data().toString()); });
    }
}

void TFavoritesMenu::populate(QMenu *Menu)
{
    if (Menu && Menu->property(kPending).toBool()) emit Menu->aboutToShow();
}

TFavBrowseMenus::TFavBrowseMenus(QObject *Owner, QMenu *Favorite, QMenu *FavoriteTrad, QMenu *FavoriteOneScreen,
                                 QMenu *News, QMenu *Convenience)
    : QObject(Owner)
{
    setObjectName(QStringLiteral("FavBrowseMenus"));
    // One scan serves the three menus; they show the folder as it was at start.
    auto tree = std::make_shared<const std::vector<FavoriteNode>>(ScanFavorites(FavoritesFolder()));
    QMenu *tops[3] = {Favorite, FavoriteTrad, FavoriteOneScreen};
    for (int i = 0; i < 3; ++i) {
        auto *m = new TFavoritesMenu(Owner);
        m->setObjectName(QStringLiteral("FavoritesMenu%1").arg(i + 1));
        m->MenuItem = tops[i];
        m->Build(tree);
        favMenus_[i] = m;
    }
    buildSiteMenus(News, Convenience);
}

void TFavBrowseMenus::buildSiteMenus(QMenu *News, QMenu *Convenience)
{
    const std::string base = SiteBase();
    auto addRows = [&](QMenu *menu, const std::vector<SiteRow> &rows) {
        QMenu *sub = nullptr;
        for (const SiteRow &r : rows) {
            QMenu *parent = menu;
            if (*r.submenu) {
                if (!sub) {
                    sub = menu->addMenu(QStringLiteral("FinancialTimes"));
                    sub->setObjectName(QString::fromLatin1(r.submenu));
                }
                parent = sub;
            }
            QAction *a = parent->addAction(QString::fromUtf8(r.caption));
            a->setObjectName(QString::fromLatin1(r.item));
            const std::string url = SiteUrl(r, base);
            a->setEnabled(!url.empty());
            const bool encyclopedia = QLatin1String(r.item) == QLatin1String("MenuCovinienceWikipedia");
            connect(a, &QAction::triggered, this, [this, url, encyclopedia] { emit siteChosen(url, encyclopedia); });
        }
    };
    addRows(News, NewsSites());
    // The sites come before the net search's same-screen switch.
    QAction *first = Convenience->actions().value(0);
    QMenu scratch;
    addRows(&scratch, ConvenienceSites());
    for (QAction *a : scratch.actions()) {
        scratch.removeAction(a);
        a->setParent(Convenience);
        Convenience->insertAction(first, a);
    }
    if (first) Convenience->insertSeparator(first);
}
