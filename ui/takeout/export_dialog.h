#pragma once
// Review > Export...: the dialog that asks what stretch to export and how. The stretch runs from one moment
// to another (proposed: the day selected, whole); the captures go into a video (H.264 in MP4) at a pace
// chosen (a second each by default, or as recorded) with each frame's time in its corner (or as subtitles,
// or not at all), or into a folder
// of PNG pictures. The target is typed or picked; OK is refused while it is empty, and asks before a file
// there is replaced.
#include "platform/video/stretch_export.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;

namespace takeout {

// What the person chose to export.
struct ExportChoice {
    core::Moment from, to;
    QString target;
    stretchexport::Settings settings;
};

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    ExportDialog(const ExportChoice& proposed, QWidget* parent);

    ExportChoice choice() const;

    // The paces offered, in milliseconds a capture; 0 stands for "as recorded".
    static constexpr int Paces[] = {1000, 500, 250, 2000, 0};

    QDateTimeEdit* From = nullptr;
    QDateTimeEdit* To = nullptr;
    QComboBox* Pace = nullptr;
    QComboBox* MarkTime = nullptr; // in the order of stretchexport::TimeMark
    QComboBox* Form = nullptr;
    QLineEdit* Target = nullptr;
    QLabel* Problem = nullptr;

    void accept() override;

private:
    void browse();
    void followForm();
    bool replaceAgreed(const ExportChoice& c);

    QString confirmed_; // the file the person agreed to replace
};

// Runs the dialog; nothing when it is cancelled.
std::optional<ExportChoice> AskExport(QWidget* owner, const ExportChoice& proposed);

} // namespace takeout
