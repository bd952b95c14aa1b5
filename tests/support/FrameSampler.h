#pragma once
// What a view shows while something loads: a grab of it every 20 ms, counted as a frame, and as a white one
// when the mean lightness of a grid of its pixels (every tenth in both directions) is above 0.6.
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace wdx::test {

class FrameSampler {
public:
    // `target` gives the widget to grab at each sample; none (or a hidden one): nothing is shown yet.
    explicit FrameSampler(std::function<QWidget*()> target) : target_(std::move(target)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Sample(); });
        timer_.start(20);
    }
    void Stop() { timer_.stop(); }
    int Frames() const { return frames_; }
    int WhiteFrames() const { return white_; }

private:
    void Sample() {
        QWidget* widget = target_();
        if (!widget || !widget->isVisible()) return;
        const QImage shot = widget->grab().toImage();
        if (shot.isNull()) return;
        ++frames_;
        double sum = 0;
        for (int y = 0; y < shot.height(); y += 10)
            for (int x = 0; x < shot.width(); x += 10)
                sum += shot.pixelColor(x, y).lightnessF();
        if (sum / ((shot.height() / 10 + 1) * (shot.width() / 10 + 1)) > 0.6) ++white_;
    }

    std::function<QWidget*()> target_;
    QTimer timer_;
    int frames_ = 0;
    int white_ = 0;
};

} // namespace wdx::test
