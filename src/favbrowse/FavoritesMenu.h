// Fills a menu with the user's favourites: one submenu per folder, one item per shortcut,
// and one signal that hands the chosen favourite's URL to the owner. A submenu gets its
// items when it is first opened, so a large favourites folder does not slow the start.
#pragma once
#include "favbrowse/FavoritesScan.h"
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

class TFavoritesMenu : public QObject {
    Q_OBJECT
public:
    explicit TFavoritesMenu(QObject *Owner = nullptr);

    QPointer<QMenu> MenuItem;
    int ImageFolder = 0;
    int ImageUrl = 1;

    // Adds the tree's entries under MenuItem; the tree is shared by the menus built from it.
    void Build(std::shared_ptr<const std::vector<FavoriteNode>> Tree);
    // Gives a submenu its items now (what opening it does).
    static void populate(QMenu *Menu);

signals:
    // Sender is the chosen item; Url its hint.
    void OnUrlClick(QAction *Sender, const QString &Url);

private:
    void addEntries(QMenu *Parent, const std::vector<FavoriteNode> &Nodes);
    std::shared_ptr<const std::vector<FavoriteNode>> tree_;
};

// The window's favourites, news and convenience menus, filled at the window's start without the
// favourites page: the page is made only when a choice first needs it. The three favourites
// menus come from one scan of the favourites folder and tell their choices by their own
// OnUrlClick; a news or convenience site is told by siteChosen.
class TFavBrowseMenus : public QObject {
    Q_OBJECT
public:
    // Owner keeps the builders; Convenience gets its sites before its first item.
    TFavBrowseMenus(QObject *Owner, QMenu *Favorite, QMenu *FavoriteTrad, QMenu *FavoriteOneScreen, QMenu *News,
                    QMenu *Convenience);

    TFavoritesMenu *favoritesMenu(int Index) const { return favMenus_[Index]; }

signals:
    // TextBoxes: the site's pages take typed text (the encyclopedia).
    void siteChosen(const std::string &Url, bool TextBoxes);

private:
    void buildSiteMenus(QMenu *News, QMenu *Convenience);
    TFavoritesMenu *favMenus_[3] = {nullptr, nullptr, nullptr};
};
