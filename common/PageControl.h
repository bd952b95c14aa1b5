#pragma once
// A tab widget with a Tag and optional owner-drawn tabs. The base form paints every page control
// whose Tag is 0; a form that paints its own tabs (the main window's browsing tabs) gives a non-zero
// Tag and installs its own painter with setOwnerDraw / setDrawTab.
#include <QTabBar>
#include <QTabWidget>

#include <functional>

namespace wdx {

// Paints one tab. `rect` is the tab's interior (the style has drawn the tab's frame already).
using DrawTabFn = std::function<void(QPainter& painter, int index, const QRect& rect, bool active)>;
// Size of one tab; receives the size the style would use.
using TabSizeFn = std::function<QSize(int index, const QSize& styleSize)>;

class TTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TTabBar(QWidget* parent = nullptr);

    bool OwnerDraw() const { return FOwnerDraw; }
    void setOwnerDraw(bool on);
    void setDrawTab(DrawTabFn fn);
    void setTabSize(TabSizeFn fn);
    bool HasDrawTab() const { return static_cast<bool>(FDrawTab); }

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;

private:
    bool FOwnerDraw = false;
    DrawTabFn FDrawTab;
    TabSizeFn FTabSize;
};

class TPageControl : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
public:
    explicit TPageControl(QWidget* parent = nullptr);

    int Tag() const { return FTag; }
    void setTag(int tag) { FTag = tag; }

    TTabBar* TabBar() const { return FTabBar; }
    // Owner drawing takes effect only while a painter is set.
    void setOwnerDraw(bool on) { FTabBar->setOwnerDraw(on); }
    bool OwnerDraw() const { return FTabBar->OwnerDraw(); }
    void setDrawTab(DrawTabFn fn) { FTabBar->setDrawTab(std::move(fn)); }
    void setTabSize(TabSizeFn fn) { FTabBar->setTabSize(std::move(fn)); }

private:
    int FTag = 0;
    TTabBar* FTabBar; // owned by the tab widget
};

// Tab caption as shown: "&&" becomes "&", a single "&" (mnemonic marker) is dropped.
QString TabCaption(const QString& text);

} // namespace wdx
