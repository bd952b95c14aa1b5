// The generated pages (home page, book properties) and the history files behind the home page.
#include "window/WDXReader3.h"

#include "common/AnsiCodec.h"
#include "common/AppPaths.h"
#include "common/DebugLog.h"
#include "common/PageControl.h"
#include "webview/BrowserHost.h"
#include "webview/GbkText.h"
#include "webview/WebBrowser.h"
#include "webview/WebDocument.h"
#include "window/HomePage.h"
#include "window/RecentFiles.h"

#include <QApplication>
#include <QComboBox>

namespace wdx {

void Tfm_WDXReader3::WritePage(const std::string& html) {
    if (!UpdateActiveBrowser()) return;
    TBrowser* browser = FActiveBrowser;
    // The blank page must have arrived before it is written, or its late arrival would wipe the written page.
    NavigateBlankAndWait(*browser);
    PreviewWebDesignHTML(*browser, html);
}

void Tfm_WDXReader3::ShowHomePage() {
    if (!UpdateActiveBrowser()) return;
    THomePageLinks links;
    // The maker's sites as the rest of the window names them (the logo, "更多资源" of the tool bar).
    links.ResourceUrl = ResourceSiteAddress();
    links.HomeUrl = HomePageAddress();
    WritePage(HomePageHtml(AddressItems(), links));
    ShowAddressText("about:blank");
}

void Tfm_WDXReader3::act_WDXAttrExecute() {
    if (!UpdateActiveBrowser()) return;
    if (!IsBookPage()) SendIECommand(FActiveBrowser, docProperties);
    if (!dm_wdxServer->Book()) return;
    ShowPropertiesPage();
}

void Tfm_WDXReader3::ShowPropertiesPage() {
    if (TWDXManage* book = dm_wdxServer->Book()) WritePage(PropertiesPageHtml(*book));
}

std::string Tfm_WDXReader3::HelpBookPath() {
    return ToGbk(FindHelpBook(QCoreApplication::applicationDirPath()));
}

void Tfm_WDXReader3::LoadRecentURLs() {
    std::vector<std::string> items;
    if (!wdx::LoadRecentURLs(AppDir() + "RURLs.dat", items))
        ShowMessageBox("不能创建文件，请确定您应用程序安装目录是否可写？", MB_ICONINFORMATION);
    // As AddAddress for each, in one pass: a long history loads at once.
    std::erase_if(items, [](const std::string& item) {
        return AnsiLowerCase(item).starts_with(Tdm_wdxServer::kBaseURL);
    });
    std::vector<std::string> list = AddressItems();
    const size_t before = list.size();
    const int index = AddAddressItems(list, items);
    for (size_t i = before; i < list.size(); ++i)
        AppendAddressItem(list[i]);
    if (index >= 0) cbb_url->setCurrentIndex(index);
}

void Tfm_WDXReader3::SaveRecentURLs() {
    if (!wdx::SaveRecentURLs(AppDir() + "RURLs.dat", AddressItems()))
        ShowMessageBox("不能创建文件，请确定您应用程序安装目录是否可写？", MB_ICONINFORMATION);
}

} // namespace wdx
