// Keyboard and screen-reader access to the window: the names a screen reader says for its controls, the
// order Tab and Shift+Tab take through them, and the focus that a shown book and a switched tab bring.
#include "window/WDXReader3.h"

#include "common/PageControl.h"
#include "webview/WebBrowser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <utility>

namespace wdx {

void Tfm_WDXReader3::SetUpKeyboardAccess() {
    // The captions the window shows where it has them; the boxes without one are named by what they hold.
    const std::pair<QWidget*, const char*> names[] = {
        {mm1, "菜单"},
        {tlb2, "工具栏"},
        {tlb3, "搜索"},
        {cbb_url, "地址"},
        {cbb_url->lineEdit(), "地址"},
        {cbb_url->view(), "地址列表"},
        {cbb_Key, "搜索关键字"},
        {cbb_Key->lineEdit(), "搜索关键字"},
        {cbb_Key->view(), "搜索历史"},
        {pgc_navTree, "侧边栏"},
        {pgc_navTree->TabBar(), "侧边栏"},
        {pgc_Nave, "我的电子书"},
        {pgc_Nave->TabBar(), "我的电子书"},
        {tv_dirlist, "目录"},
        {lbledt_IndexKey, "输入关键字"},
        {lst_Indexs, "索引"},
        {lbledt_FullSearchKey, "输入关键字"},
        {cbb_SearchScope, "搜索范围"},
        {cbb_SearchScope->view(), "搜索范围"},
        {chk_ExactScript, "区分繁简"},
        {cbb_SearchOrder, "排列顺序"},
        {cbb_SearchOrder->view(), "排列顺序"},
        {lst_search, "全文搜索结果"},
        {lst_BookIndex, "书签主题"},
        {lbledt_bookmark, "当前主题"},
        {tv_Ebooks, "强力推荐"},
        {pgc_Main, "标签页"},
        {pgc_Main->TabBar(), "标签页"},
        {wb_AdSense, "推荐"},
        {stat1, "状态栏"},
        {lst_ResList, "资源"},
    };
    for (const auto& [widget, name] : names)
        widget->setAccessibleName(QString::fromUtf8(name));
    lbledt_IndexKey->setAccessibleDescription(QStringLiteral("在索引中查找"));
    lbledt_FullSearchKey->setAccessibleDescription(QStringLiteral("全文搜索的关键字"));
}

void Tfm_WDXReader3::ShowNeighbourTab(int step) {
    const int count = pgc_Main->count();
    if (count < 2) return;
    // The tab's page takes the focus with it (pgc_MainChange).
    pgc_Main->setCurrentIndex(((pgc_Main->currentIndex() + step) % count + count) % count);
}

void Tfm_WDXReader3::FocusPage() {
    if (UpdateActiveBrowser()) FActiveBrowser->Widget()->setFocus(Qt::OtherFocusReason);
}

} // namespace wdx
