// The window's controls, actions and menus: names, captions, hints, shortcuts, tags and places.
#include "window/FindBar.h"
#include "window/WDXReader3.h"

#include "common/PageControl.h"
#include "webview/WebBrowser.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace wdx {

namespace {

// Returns the widget it was given, so a widget can be made, named and stored in one expression.
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A labelled edit as the form has them: the caption above, the edit below.
QLineEdit* LabeledEdit(QWidget* parent, QVBoxLayout* layout, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    auto* edit = Named(new QLineEdit(parent), name);
    // The caption becomes the edit's buddy, which ties the label to the edit it describes. The
    // label is added first, so it sits above the edit.
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    return edit;
}

// The two small images drawn on the browsing tabs as their close buttons.
// Drawn at the screen's density: on a screen with several device pixels to a logical one it stays sharp.
QPixmap CloseImage(bool active) {
    // Example: at a ratio of 2 the pixmap holds 24 by 24 device pixels but lays out as 12 by 12,
    // so the drawing coordinates below stay logical ones.
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pm(QSize(12, 12) * ratio);
    pm.setDevicePixelRatio(ratio);
    // Filled with transparency first, because a new QPixmap's content is not defined.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(active ? QColor(200, 40, 40) : QColor(110, 110, 110), 1.6));
    p.drawLine(3, 3, 9, 9);
    p.drawLine(9, 3, 3, 9);
    // Only the active image gets the rounded frame; the inactive one is the grey cross alone.
    if (active) p.drawRoundedRect(QRectF(0.5, 0.5, 11, 11), 2, 2);
    return pm;
}

} // namespace

// Every action is made here. CreateMenus and BuildLayout read the act_ pointers this sets, so this
// must run before both.
void Tfm_WDXReader3::CreateActions() {
    // Makes one action, stores it through the reference into its field, tags it and records it in
    // the given list. Tags repeat within a list (act_exit and act_GoHome both carry 1), so a tag
    // alone does not single out one action of actlst_Main.
    auto make = [this](QAction*& a, const char* name, std::vector<QAction*>& list, int tag,
                       const QString& caption, const QString& hint = {}, const QKeySequence& key = {}) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setProperty("Tag", tag);
        // With no hint, the tool tip and status tip stay unset.
        if (!hint.isEmpty()) {
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
        if (!key.isEmpty()) a->setShortcut(key);
        // Each action is also added to the window below, because a Qt shortcut only fires for an
        // action that belongs to a shown widget. WindowShortcut lets it fire from anywhere in the
        // window, even while no menu holding it is open.
        a->setShortcutContext(Qt::WindowShortcut);
        list.push_back(a);
        addAction(a);
    };
    auto& m = actlst_Main;
    auto& w = actlst_webWdx;
    make(act_exit, "act_exit", m, 1, "退出", "关闭并退出WDXReader3");
    make(act_openfile, "act_openfile", m, 2, "打开...", "打开文件", QKeySequence("Ctrl+O"));
    make(act_NavTree, "act_NavTree", m, 3, "侧边栏", "显示/隐藏侧边栏", QKeySequence(Qt::Key_F12));
    make(act_TvExpand, "act_TvExpand", m, 4, "全部展开");
    make(act_TvCollapsed, "act_TvCollapsed", m, 5, "全部收缩");
    make(act_FullScreen, "act_FullScreen", m, 7, "全屏显示", "全屏显示切换", QKeySequence(Qt::Key_F11));
    make(act_GoHome, "act_GoHome", m, 1, "主页", "转到主页");
    make(act_Refresh, "act_Refresh", m, 2, "刷新", "刷新当前页面");
    make(act_Stop, "act_Stop", m, 3, "停止", "停止下载页");
    make(act_GoTo, "act_GoTo", m, 4, "前进", "前进");
    make(act_GoBack, "act_GoBack", m, 5, "后退", "后退");
    make(act_print, "act_print", m, 6, "打印预览", "打印");
    make(act_saveas, "act_saveas", m, 8, "另存为...", "另存为当前页面", QKeySequence("Ctrl+S"));
    make(act_Favorite, "act_Favorite", m, 0, "收藏夹");
    make(act_CloseWeb, "act_CloseWeb", m, 0, "关闭该页", "双击也可以关闭该页", QKeySequence("Ctrl+W"));
    make(act_NewTab, "act_NewTab", m, 0, "新建标签页", "在新标签页中打开首页", QKeySequence("Ctrl+T"));
    make(act_browseMode, "act_browseMode", m, 1, "文本模式");
    make(act_NotImageMode, "act_NotImageMode", m, 2, "无图片模式");
    make(act_Help, "act_Help", m, 1, "打开帮助");
    make(atc_about, "atc_about", m, 2, "关于");
    make(act_Update, "act_Update", m, 3, "软件更新");
    make(act1, "act1", m, 0, "历史记录");
    make(act_WDXAttr, "act_WDXAttr", w, 0, "文件属性", "显示文件属性");
    make(act_WDXCopy, "act_WDXCopy", w, 1, "复制");
    make(act_WDXSelectAll, "act_WDXSelectAll", w, 2, "全选", {}, QKeySequence("Ctrl+A"));
    make(act_WDXSearch, "act_WDXSearch", w, 3, "搜索", {}, QKeySequence("Ctrl+F"));
    make(act_WDXAddComent, "act_WDXAddComent", w, 4, "添加备注");
    make(act_WDXModified, "act_WDXModified", w, 5, "修改当前内容");
    make(act_WDXNavHome, "act_WDXNavHome", w, 1, "主页", "转到主页", QKeySequence("Ctrl+Home"));
    make(act_WDXNavPrev, "act_WDXNavPrev", w, 2, "上一页", "链接到上一页", QKeySequence("Ctrl+Up"));
    make(act_WDXNavNext, "act_WDXNavNext", w, 3, "下一页", "链接到下一页", QKeySequence("Ctrl+Down"));
    make(act_WDXViewSource, "act_WDXViewSource", w, 6, "查看源");
    make(act_WDXComment, "act_WDXComment", w, 7, "评论此文档", "发表、查看此WDX文档的评论");
    make(act_WDXShared, "act_WDXShared", w, 8, "共享此文档");
    make(act_ref, "act_ref", w, 0, "更多资源");
    make(act_Library, "act_Library", m, 0, "书架...", "读过的书和书架文件夹里的书", QKeySequence(Qt::Key_F9));
    make(act_RememberPosition, "act_RememberPosition", m, 0, "记住阅读位置",
         "重新打开一本书时回到上次读到的地方");
    // Checkable, and on from the start.
    act_RememberPosition->setCheckable(true);
    act_RememberPosition->setChecked(true);

    act_NavTree->setCheckable(true);
    act_NavTree->setChecked(true);
    auto* browseModes = new QActionGroup(this);
    // ExclusiveOptional: at most one of the two modes is checked, and clicking the checked one
    // clears it, leaving neither checked.
    browseModes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {act_browseMode, act_NotImageMode}) {
        a->setCheckable(true);
        browseModes->addAction(a);
    }
    // Comment and share start disabled, and share is also hidden. The same action objects sit in
    // several menus below, so this state shows in every one of them.
    act_WDXComment->setEnabled(false);
    act_WDXShared->setEnabled(false);
    act_WDXShared->setVisible(false);
    // The tool bar's caption of the home button.
    act_GoHome->setIconText(" 主页 ");
    // The desktop's icon theme where it has one (drawn at any size), else the style's own.
    const QStyle* s = style();
    const std::tuple<QAction*, const char*, QStyle::StandardPixmap> icons[] = {
        {act_GoBack, "go-previous", QStyle::SP_ArrowBack},
        {act_GoTo, "go-next", QStyle::SP_ArrowForward},
        {act_Refresh, "view-refresh", QStyle::SP_BrowserReload},
        {act_Stop, "process-stop", QStyle::SP_BrowserStop},
        {act_GoHome, "go-home", QStyle::SP_DirHomeIcon},
        {act_WDXNavHome, "go-home", QStyle::SP_DirHomeIcon},
        {act_WDXNavNext, "go-down", QStyle::SP_ArrowDown},
        {act_WDXNavPrev, "go-up", QStyle::SP_ArrowUp},
        {act_openfile, "document-open", QStyle::SP_DialogOpenButton},
    };
    // The style's icon is made only where the theme has none: making it asks the theme again.
    for (const auto& [action, name, standard] : icons) {
        QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        // A theme icon that is not null but lists no sizes counts as missing too.
        if (icon.isNull() || icon.availableSizes().isEmpty()) icon = s->standardIcon(standard);
        action->setIcon(icon);
    }
}

// Needs CreateActions first, because the menus take the act_ actions by pointer. mm1 and
// pm_search, made here, are placed by BuildLayout, which must therefore run after this.
void Tfm_WDXReader3::CreateMenus() {
    // Makes an item that belongs to its menu alone, with the same object name and Tag property
    // that make gives the shared actions.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, int tag = 0) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setProperty("Tag", tag);
        return a;
    };
    mm1 = Named(new QMenuBar(this), "mm1");
    // The menu bar stays inside the window, where BuildLayout puts it in its own row, even on
    // desktops that have a global menu bar.
    mm1->setNativeMenuBar(false);
    mm1File = Named(mm1->addMenu("文件"), "mm1File");
    mm1File->addActions({act_NewTab, act_openfile, act_Library, act_saveas});
    mm1File->addSeparator();
    mm1File->addActions({act_print, act_WDXAttr});
    mm1File->addSeparator();
    mm1File->addAction(act_exit);

    mm1Edit = Named(mm1->addMenu("编辑"), "mm1Edit");
    mm1Edit->addActions({act_WDXCopy, act_WDXSelectAll});
    mm1Edit->addSeparator();
    mm1Edit->addActions({act_WDXSearch, act_WDXViewSource});

    mm1View = Named(mm1->addMenu("视图"), "mm1View");
    mniN_NavForm = item(mm1View, "mniN_NavForm", "导航条");
    mniN_NavForm->setCheckable(true);
    mm1View->addAction(act_NavTree);
    mm1View->addSeparator();
    mm1View->addActions({act_GoHome, act_Refresh});
    Nweb_Scle = Named(mm1View->addMenu("显示比例"), "Nweb_Scle");
    // The submenu's own action carries Tag 100; its three items carry 1 to 3.
    Nweb_Scle->menuAction()->setProperty("Tag", 100);
    N_WebZoomNormal = item(Nweb_Scle, "N_WebZoomNormal", "还原", 1);
    N_WebZoomMax = item(Nweb_Scle, "N_WebZoomMax", "放大", 2);
    N_WebZoomMin = item(Nweb_Scle, "N_WebZoomMin", "缩小", 3);
    mm1View->addSeparator();
    // The view menu shows the forward command with a padded caption of its own.
    mniGoToView = item(mm1View, "mniGoToView", "前进      ", 4);
    // The padded view-menu item forwards its trigger to act_GoTo, so both run the same handlers,
    // while act_GoTo keeps its own caption on the tool bar and in the context menu.
    connect(mniGoToView, &QAction::triggered, act_GoTo, &QAction::trigger);
    mm1View->addActions({act_GoBack, act_Stop});
    mm1View->addSeparator();
    mm1View->addAction(act_FullScreen);

    mm1Tools = Named(mm1->addMenu("工具"), "mm1Tools");
    mm1Tools->addAction(act_ref);
    mm1Tools->addSeparator();
    mm1Tools->addActions({act_WDXComment, act_WDXShared});
    mm1Tools->addSeparator();
    mniColorScheme = Named(mm1Tools->addMenu("配色方案"), "mniColorScheme");
    auto* colours = new QActionGroup(this);
    // At most one scheme is checked at a time; the default one is checked below.
    colours->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Each scheme carries its value in Tag; the custom item carries 0.
    mniN_ColorDefault = item(mniColorScheme, "mniN_ColorDefault", "默认", clBtnFace);
    mniN_ColorBlue = item(mniColorScheme, "mniN_ColorBlue", "粉蓝", 0xF0CAA6);
    mniN_ColorGreen = item(mniColorScheme, "mniN_ColorGreen", "粉绿", 0xDDFFDD);
    mniN_ColorPink = item(mniColorScheme, "mniN_ColorPink", "粉红", 0xB3B5FF);
    mniN_customcolor = item(mniColorScheme, "mniN_customcolor", "自定义", 0);
    for (QAction* a :
         {mniN_ColorDefault, mniN_ColorBlue, mniN_ColorGreen, mniN_ColorPink, mniN_customcolor}) {
        a->setCheckable(true);
        colours->addAction(a);
    }
    mniN_ColorDefault->setChecked(true);
    mm1Tools->addSeparator();
    mm1Tools->addAction(act_RememberPosition);

    mm1Help = Named(mm1->addMenu("帮助"), "mm1Help");
    mm1Help->addActions({act_Help, act_Update});
    mm1Help->addSeparator();
    mm1Help->addAction(atc_about);
    // The captions carry no letter of their own: Alt and the menu's usual letter opens it all the same,
    // wherever the focus is in the window (the page included).
    const std::pair<QMenu*, Qt::Key> letters[] = {{mm1File, Qt::Key_F},
                                                  {mm1Edit, Qt::Key_E},
                                                  {mm1View, Qt::Key_V},
                                                  {mm1Tools, Qt::Key_T},
                                                  {mm1Help, Qt::Key_H}};
    for (const auto& [menu, letter] : letters) {
        // Alt plus the letter works from any focused widget in the window; setActiveAction opens
        // that menu on the bar as a click would.
        auto* opener = new QShortcut(QKeySequence(Qt::ALT | letter), this);
        connect(opener, &QShortcut::activated, this,
                [this, menu = menu] { mm1->setActiveAction(menu->menuAction()); });
    }

    pm_Main = Named(new QMenu(this), "pm_Main");
    pm_Main->addAction(act_ref);
    pm_Main->addSeparator();
    mniBrowseMode = Named(pm_Main->addMenu("浏览模式"), "mniBrowseMode");
    mniBrowseMode->addActions({act_browseMode, act_NotImageMode});
    // The submenu's entry is hidden, so the submenu does not show in pm_Main.
    mniBrowseMode->menuAction()->setVisible(false);
    pm_Main->addActions({act_NewTab, act_CloseWeb});
    N_NoScript = item(pm_Main, "N_NoScript", "关闭脚本提示");
    N_NoScript->setCheckable(true);
    // Checkable, and checked from the start.
    N_NoScript->setChecked(true);
    pm_Main->addAction(act_FullScreen);
    pm_Main->addSeparator();
    pm_Main->addActions({act_WDXComment, act_WDXShared});

    pm_Webwdx = Named(new QMenu(this), "pm_Webwdx");
    pm_Webwdx->addAction(act_ref);
    pm_Webwdx->addSeparator();
    pm_Webwdx->addActions({act_WDXNavPrev, act_WDXNavNext, act_NavTree});
    pm_Webwdx->addSeparator();
    pm_Webwdx->addActions({act_WDXNavHome, act_GoBack, act_GoTo});
    pm_Webwdx->addSeparator();
    pm_Webwdx->addActions({act_WDXCopy, act_WDXSelectAll, act_WDXSearch, act_WDXViewSource});
    pm_Webwdx->addSeparator();
    pm_Webwdx->addActions({act_WDXComment, act_WDXShared, act_WDXAttr});
    pm_Webwdx->addSeparator();

    pm_pgcNave = Named(new QMenu(this), "pm_pgcNave");
    pm_pgcNave->addActions({act_TvExpand, act_TvCollapsed});
    pm_pgcNave->addSeparator();
    pm_pgcNave->addActions({act_WDXComment, act_WDXShared});
    pm_pgcNave->addSeparator();
    mniTreeAttr = item(pm_pgcNave, "mniTreeAttr", "文件属性");
    pm_pgcNave->addSeparator();

    pm_pgc_navTree = Named(new QMenu(this), "pm_pgc_navTree");
    pm_pgc_navTree->addAction(act_NavTree);

    pm_search = Named(new QMenu(this), "pm_search");
    // A default QActionGroup is exclusive, so exactly one search mode stays checked once the first
    // one is.
    auto* searches = new QActionGroup(this);
    int tag = 0;
    const std::pair<const char*, const char*> modes[] = {{"mniPage", "页面搜索"},
                                                         {"mni_FullSearch", "全文搜索"},
                                                         {"mniGoolge", "Goolge搜索"},
                                                         {"mniBing1", "Bing搜索"},
                                                         {"mniBaidu1", "Baidu搜索"}};
    for (const auto& [name, caption] : modes) {
        QAction* a = pm_search->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        // Tags run from 0 to 4 in list order, the same as each action's index in pm_searchItems.
        a->setProperty("Tag", tag++);
        a->setCheckable(true);
        searches->addAction(a);
        pm_searchItems.push_back(a);
    }
    // Page search is the starting mode.
    pm_searchItems[0]->setChecked(true);
}

// Needs CreateActions and CreateMenus first, because it reads mm1, pm_search and the act_ actions
// they set. Tabs are added in the order written here, so a tab's index is its position in this
// code.
void Tfm_WDXReader3::BuildLayout() {
    setObjectName("fm_WDXReader3");

    // The menu bar sits in its own tool bar row above the buttons.
    tlb1 = Named(new QWidget(this), "tlb1");
    // A zero-margin row holding mm1 becomes the window's menu widget, so the menu bar fills the
    // top line on its own.
    auto* menuRow = new QHBoxLayout(tlb1);
    menuRow->setContentsMargins(0, 0, 0, 0);
    menuRow->addWidget(mm1);
    setMenuWidget(tlb1);

    tlb2 = Named(new QToolBar(this), "tlb2");
    tlb2->setMovable(false);
    tlb2->setFixedHeight(39);
    // Buttons show their caption beside the icon; act_GoHome uses the padded icon text set in
    // CreateActions.
    tlb2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlb2->setIconSize(QSize(16, 16));
    tlb2->addActions({act_GoBack, act_GoTo});
    tlb2->addSeparator();
    tlb2->addActions({act_Refresh, act_Stop, act_GoHome});
    tlb2->addSeparator();
    // An expanding spacer pushes pan_Adsender to the right end of the tool bar.
    auto* spacer = new QWidget(tlb2);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tlb2->addWidget(spacer);
    pan_Adsender = Named(new QWidget(tlb2), "pan_Adsender");
    // Fixed at 214 by 19; the hidden pnl_ad and the label img2 share this space.
    pan_Adsender->setFixedSize(214, 19);
    auto* adLayout = new QHBoxLayout(pan_Adsender);
    adLayout->setContentsMargins(0, 0, 0, 0);
    img2 = Named(new QLabel(QStringLiteral("WDXReader"), pan_Adsender), "img2");
    // The name is Latin: the desktop's own face, bold, not the bold of the form's CJK family, which is
    // loaded for nothing else at start-up (megabytes of a CJK font file and its tables).
    QFont brand = QApplication::font();
    brand.setPixelSize(12);
    brand.setBold(true);
    img2->setFont(brand);
    // Plain text: the label never reads its text as markup.
    img2->setTextFormat(Qt::PlainText);
    img2->setCursor(Qt::PointingHandCursor);
    img2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pnl_ad = Named(new QWidget(pan_Adsender), "pnl_ad");
    // pnl_ad starts hidden, so only img2 shows in the panel.
    pnl_ad->setVisible(false);
    auto* pnlAdLayout = new QHBoxLayout(pnl_ad);
    pnlAdLayout->setContentsMargins(0, 0, 0, 0);
    wb_AdSense = Named(CreateAdSenseBrowser(pnl_ad), "wb_AdSense");
    pnlAdLayout->addWidget(wb_AdSense);
    adLayout->addWidget(pnl_ad);
    adLayout->addWidget(img2);
    tlb2->addWidget(pan_Adsender);
    addToolBar(Qt::TopToolBarArea, tlb2);

    // Side bar | (address bar above the browsing tabs).
    spl_main = Named(new QSplitter(Qt::Horizontal, this), "spl_main");
    // Neither side can be dragged down to zero width; the side bar also keeps its 160-pixel
    // minimum.
    spl_main->setChildrenCollapsible(false);
    setCentralWidget(spl_main);

    pgc_navTree = Named(new TPageControl(spl_main), "pgc_navTree");
    // Tabs sit on the left edge.
    pgc_navTree->setTabPosition(QTabWidget::West);
    pgc_navTree->setMinimumWidth(160);
    pgc_navTree->setContextMenuPolicy(Qt::CustomContextMenu);
    tbs_Books = Named(new QWidget(pgc_navTree), "tbs_Books");
    tbs_EbookNav = Named(new QWidget(pgc_navTree), "tbs_EbookNav");
    // The books tab comes first; ShowFirstPage brings it to the front together with tbs_WdxDir.
    pgc_navTree->addTab(tbs_Books, " 我的电子书  ");
    pgc_navTree->addTab(tbs_EbookNav, " 强力推荐  ");

    pgc_Nave = Named(new TPageControl(tbs_Books), "pgc_Nave");
    auto* booksLayout = new QVBoxLayout(tbs_Books);
    booksLayout->setContentsMargins(0, 0, 0, 0);
    booksLayout->addWidget(pgc_Nave);

    tbs_WdxDir = Named(new QWidget(pgc_Nave), "tbs_WdxDir");
    tv_dirlist = Named(new QTreeView(tbs_WdxDir), "tv_dirlist");
    tv_dirlist->setHeaderHidden(true);
    // Nodes never open an editor; the contents views react to clicks and Enter instead.
    tv_dirlist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_dirlist->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(tbs_WdxDir))->addWidget(tv_dirlist);
    pgc_Nave->addTab(tbs_WdxDir, "目录");

    TabSheet5 = Named(new QWidget(pgc_Nave), "TabSheet5");
    auto* indexLayout = new QVBoxLayout(TabSheet5);
    lbledt_IndexKey = LabeledEdit(TabSheet5, indexLayout, "lbledt_IndexKey", "输入关键字：    ");
    btn_SearchIndexKey = Named(new QPushButton("显示", TabSheet5), "btn_SearchIndexKey");
    lst_Indexs = Named(new QListView(TabSheet5), "lst_Indexs");
    // The button is made before the list but added after it, so it sits below the list.
    indexLayout->addWidget(lst_Indexs);
    indexLayout->addWidget(btn_SearchIndexKey);
    pgc_Nave->addTab(TabSheet5, "索引");

    ts_FullSearch = Named(new QWidget(pgc_Nave), "ts_FullSearch");
    auto* fullLayout = new QVBoxLayout(ts_FullSearch);
    lbledt_FullSearchKey = LabeledEdit(ts_FullSearch, fullLayout, "lbledt_FullSearchKey", "输入关键字：    ");
    cbb_SearchScope = Named(new QComboBox(ts_FullSearch), "cbb_SearchScope");
    // Item 0 is the current document and item 1 all books.
    cbb_SearchScope->addItems({"当前文档", "全部书籍"});
    fullLayout->addWidget(cbb_SearchScope);
    auto* searchOptions = new QHBoxLayout();
    chk_ExactScript = Named(new QCheckBox("区分繁简", ts_FullSearch), "chk_ExactScript");
    chk_ExactScript->setToolTip("不选时，简体与繁体字视为相同");
    searchOptions->addWidget(chk_ExactScript);
    cbb_SearchOrder = Named(new QComboBox(ts_FullSearch), "cbb_SearchOrder");
    // Item 0 is book order and item 1 relevance.
    cbb_SearchOrder->addItems({"书中顺序", "相关度"});
    cbb_SearchOrder->setToolTip("结果的排列顺序");
    searchOptions->addWidget(cbb_SearchOrder, 1);
    fullLayout->addLayout(searchOptions);
    btn_SearchAll = Named(new QPushButton("搜索", ts_FullSearch), "btn_SearchAll");
    btn_SearchAll->setProperty("Tag", 0); // the running flag of the full-text search
    fullLayout->addWidget(btn_SearchAll);
    lst_search = Named(new QListView(ts_FullSearch), "lst_search");
    fullLayout->addWidget(lst_search);
    Button1 = Named(new QPushButton("显示", ts_FullSearch), "Button1");
    fullLayout->addWidget(Button1);
    pgc_Nave->addTab(ts_FullSearch, "全文搜索");

    TabSheet7 = Named(new QWidget(pgc_Nave), "TabSheet7");
    auto* markLayout = new QVBoxLayout(TabSheet7);
    lbl2 = Named(new QLabel("书签主题：    ", TabSheet7), "lbl2");
    markLayout->addWidget(lbl2);
    btn5 = Named(new QPushButton("显示", TabSheet7), "btn5");
    lst_BookIndex = Named(new QListView(TabSheet7), "lst_BookIndex");
    markLayout->addWidget(lst_BookIndex);
    auto* markButtons = new QHBoxLayout;
    btn2 = Named(new QPushButton("删除", TabSheet7), "btn2");
    // btn5 is made above the list but laid out in the row below it, beside btn2.
    markButtons->addWidget(btn5);
    markButtons->addWidget(btn2);
    markLayout->addLayout(markButtons);
    lbledt_bookmark = LabeledEdit(TabSheet7, markLayout, "lbledt_bookmark", "当前主题：    ");
    btn3 = Named(new QPushButton("添加", TabSheet7), "btn3");
    markLayout->addWidget(btn3);
    pgc_Nave->addTab(TabSheet7, "书签");

    tv_Ebooks = Named(new QTreeWidget(tbs_EbookNav), "tv_Ebooks");
    tv_Ebooks->setHeaderHidden(true);
    tv_Ebooks->setFrameShape(QFrame::NoFrame);
    tv_Ebooks->setIndentation(35);
    auto* ebooksLayout = new QVBoxLayout(tbs_EbookNav);
    ebooksLayout->setContentsMargins(0, 0, 0, 0);
    ebooksLayout->addWidget(tv_Ebooks);

    auto* right = new QWidget(spl_main);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    pnl_addr = Named(new QWidget(right), "pnl_addr");
    pnl_addr->setFixedHeight(24);
    auto* addrLayout = new QHBoxLayout(pnl_addr);
    addrLayout->setContentsMargins(2, 0, 2, 0);
    addrLayout->setSpacing(3);
    lbl1 = Named(new QLabel("地址 ", pnl_addr), "lbl1");
    cbb_url = Named(new QComboBox(pnl_addr), "cbb_url");
    cbb_url->setEditable(true);
    // NoInsert: pressing Enter never adds the typed text to the list, so the list holds only items
    // put there on purpose.
    cbb_url->setInsertPolicy(QComboBox::NoInsert);
    cbb_url->setMaxVisibleItems(24);
    // Typing opens a popup of the items that start with the typed text, in any letter case.
    cbb_url->completer()->setCompletionMode(QCompleter::PopupCompletion);
    cbb_url->completer()->setFilterMode(Qt::MatchStartsWith);
    cbb_url->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    btn4 = Named(new QPushButton("转到", pnl_addr), "btn4");
    btn4->setToolTip("转到URL");
    cbb_Key = Named(new QComboBox(pnl_addr), "cbb_Key");
    cbb_Key->setEditable(true);
    cbb_Key->setInsertPolicy(QComboBox::NoInsert);
    cbb_Key->setMinimumWidth(120);
    tlb3 = Named(new QToolBar(pnl_addr), "tlb3");
    btn_PageSearch = Named(new QToolButton(tlb3), "btn_PageSearch");
    btn_PageSearch->setText("搜索");
    btn_PageSearch->setToolTip("搜索页面/全文搜索");
    // MenuButtonPopup splits the button: its arrow opens pm_search to choose the mode, and the
    // main part acts as the button.
    btn_PageSearch->setPopupMode(QToolButton::MenuButtonPopup);
    btn_PageSearch->setMenu(pm_search);
    tlb3->addWidget(btn_PageSearch);
    addrLayout->addWidget(lbl1);
    addrLayout->addWidget(cbb_url, 1);
    addrLayout->addWidget(btn4);
    addrLayout->addWidget(cbb_Key);
    addrLayout->addWidget(tlb3);
    rightLayout->addWidget(pnl_addr);

    pgc_Main = Named(new TPageControl(right), "pgc_Main");
    pgc_Main->setTag(999);
    pgc_Main->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse tracking lets the tab bar get mouse moves even with no button pressed.
    pgc_Main->TabBar()->setMouseTracking(true);
    pgc_Main->TabBar()->setExpanding(false);
    pgc_Main->setDocumentMode(true);
    tbs_htmlHome = Named(new QWidget(pgc_Main), "tbs_htmlHome");
    auto* homeLayout = new QVBoxLayout(tbs_htmlHome);
    homeLayout->setContentsMargins(0, 0, 0, 0);
    wb_home = Named(new TWebBrowser(tbs_htmlHome), "wb_home");
    homeLayout->addWidget(wb_home);
    pgc_Main->addTab(tbs_htmlHome, "首页");
    tlb_Nav = Named(new QToolBar(pgc_Main), "tlb_Nav");
    tlb_Nav->setMovable(false);
    tlb_Nav->setIconSize(QSize(14, 14));
    tlb_Nav->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlb_Nav->setContentsMargins(0, 0, 0, 0);
    tlb_Nav->addActions({act_WDXNavHome, act_WDXNavPrev, act_WDXNavNext});
    // The WDX navigation buttons sit in the right corner of the tab row and start hidden.
    pgc_Main->setCornerWidget(tlb_Nav, Qt::TopRightCorner);
    tlb_Nav->hide();
    rightLayout->addWidget(pgc_Main, 1);
    // Under the pages: it never covers a hit it has found.
    pnl_Find = new TFindBar(right);
    rightLayout->addWidget(pnl_Find);
    spl_main->addWidget(pgc_navTree);
    spl_main->addWidget(right);
    // Only the right pane stretches, so when the window grows the pages widen and the side bar
    // keeps its width; 241 and 775 are the starting widths.
    spl_main->setStretchFactor(1, 1);
    spl_main->setSizes({241, 775});

    stat1 = Named(new QStatusBar(this), "stat1");
    stat1Panel0 = Named(new QLabel(stat1), "stat1Panel0");
    stat1Panel0->setMinimumWidth(50);
    // Stretch 1 lets the panel take the status bar's spare width.
    stat1->addWidget(stat1Panel0, 1);
    setStatusBar(stat1);

    // Hidden parts of the form.
    lst_ResList = Named(new QListView(this), "lst_ResList");
    // lst_ResList is never shown, yet ContentsView still gives it the resource model.
    lst_ResList->setVisible(false);
    pnl_Close = Named(new QWidget(this), "pnl_Close");
    pnl_Close->setVisible(false);
    img_IE = Named(new QLabel(pnl_Close), "img_IE");
    // The active close image goes to img_IE and the inactive one to img1; pnl_Close stays hidden,
    // so neither label shows.
    img_IE->setPixmap(CloseImage(true));
    img1 = Named(new QLabel(pnl_Close), "img1");
    img1->setPixmap(CloseImage(false));
    btn_Test = Named(new QPushButton("测试", stat1), "btn_Test");
    stat1->addPermanentWidget(btn_Test);
    // Added to the status bar but hidden.
    btn_Test->setVisible(false);
}

} // namespace wdx
