// A page cannot fill the window with tabs: each press of a key or button lets pages open a few, and
// past a total the window opens none until tabs are closed (every tab holds a browser of its own).
#include "window/WDXReader3.h"

#include "common/AnsiCodec.h"
#include "common/PageControl.h"

namespace wdx {

bool Tfm_WDXReader3::TabAllowed() {
    if (pgc_Main->count() >= kMaxTabs) {
        SetStatusText(Utf8ToGbk("已打开 " + std::to_string(kMaxTabs) + " 个标签页，请先关闭一些标签页"), 0);
        return false;
    }
    if (FTabsInputs != FUserInputs) {
        FTabsInputs = FUserInputs;
        FTabsThisInput = 0;
    }
    if (FTabsThisInput >= kTabsPerInput) {
        SetStatusText(Utf8ToGbk("此页一次要打开的标签页过多，其余的未打开"), 0);
        return false;
    }
    ++FTabsThisInput;
    return true;
}

} // namespace wdx
