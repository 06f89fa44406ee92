#pragma once

// Answers the modal boxes that dialogs open while a test drives them: each message box is recorded (title and
// text) and confirmed; a text prompt gets the queued answer (or is cancelled when none is queued); a colour
// chooser gets the queued colour. The boxes are real toolkit dialogs run by the code under test.

#include <QApplication>
#include <QColorDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "support/control_events.h"
#include "support/screenshot.h"

namespace zedo::testing {

class ModalAnswers {
public:
    ModalAnswers()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { answer(); });
        m_timer.start();
    }

    /// "title|text" of every message box seen, oldest first.
    std::vector<std::string> boxes;
    /// Answers for the next text prompts; an empty optional cancels.
    std::deque<std::optional<std::string>> prompt_answers;
    /// Colours for the next colour choosers.
    std::deque<QColor> colours;
    int prompts_seen = 0;

    std::string last_box() const { return boxes.empty() ? std::string() : boxes.back(); }

    /// Runs the event loop until `count` message boxes have been seen in all.
    bool wait_for_boxes(std::size_t count) const
    {
        return wait_until([&] { return boxes.size() >= count; });
    }

    /// Runs the event loop until a message box has been seen since the last call (or since the start): a box
    /// that a step shows at once or one it shows later.
    bool wait_for_next_box()
    {
        const bool seen = wait_for_boxes(m_waited + 1);
        m_waited = boxes.size();
        return seen;
    }

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
            boxes.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString());
            box->accept();
        } else if (auto* prompt = qobject_cast<QInputDialog*>(modal); prompt && prompt->isVisible()) {
            ++prompts_seen;
            std::optional<std::string> reply;
            if (!prompt_answers.empty()) {
                reply = prompt_answers.front();
                prompt_answers.pop_front();
            }
            if (reply) {
                prompt->setTextValue(QString::fromStdString(*reply));
                prompt->accept();
            } else {
                prompt->reject();
            }
        } else if (auto* chooser = qobject_cast<QColorDialog*>(modal); chooser && chooser->isVisible()) {
            if (!colours.empty()) {
                chooser->setCurrentColor(colours.front());
                colours.pop_front();
                chooser->accept();
            } else {
                chooser->reject();
            }
        }
    }

    QTimer m_timer;
    std::size_t m_waited = 0;
};

/// A brand logo for an assets folder: a generated neutral disc with a letter, never a real product logo.
inline void write_placeholder_logo(const std::filesystem::path& assets_dir)
{
    std::filesystem::create_directories(assets_dir);
    QImage logo(128, 128, QImage::Format_RGBA8888);
    logo.fill(QColor("#4F46E5"));
    QPainter painter(&logo);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(72);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(logo.rect(), Qt::AlignCenter, "Z");
    painter.end();
    logo.save(QString::fromStdString((assets_dir / "zedo_python66_logo.png").string()));
}

} // namespace zedo::testing
