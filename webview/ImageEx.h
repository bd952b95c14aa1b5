#pragma once
// An image control with an optional press effect: it moves a few pixels while the mouse button is down,
// as a button does. The tab close buttons are two of these, without the effect.
#include <QLabel>

#include <functional>
#include <string>

namespace wdx {

enum TMouseStyle { msNone, msUpDown, msLeftRight };

class TImageExt : public QLabel {
    Q_OBJECT
public:
    explicit TImageExt(QWidget* parent = nullptr);

    TMouseStyle MouseStyle() const { return mouseStyle_; }
    // Remembers the place the control returns to after a press.
    void SetMouseStyle(TMouseStyle style);

    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TMouseStyle mouseStyle_ = msNone;
    QPoint home_;
    bool placed_ = false;
};

class TImageEx : public TImageExt {
    Q_OBJECT
public:
    using TImageExt::TImageExt;
    std::string Title; // GBK
};

} // namespace wdx
