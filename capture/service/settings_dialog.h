#pragma once
// The settings dialog of the capture service: interval, JPEG quality, pause while idle, days kept and the
// store's budget with the room it takes, the start at login check box, text recognition's pause switch and languages, and the windows never captured.
// Its controls carry object names, so tests find them with findChild.
#include "capture/service/capture_settings.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace capture {

class CaptureSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CaptureSettingsDialog(QWidget* parent = nullptr);

    void setValues(const CaptureSettings& values, bool startAtLogin);
    CaptureSettings values() const;
    bool startAtLogin() const;
    // Where the captures go, and a warning line when the screen cannot be read in this session.
    void setStoreFolder(const QString& folder);
    // The room the store takes and its disk leaves ("Store 12.3 GB in 41 days, 80.1 GB free").
    void setStoreSpace(const QString& text);
    void setWarning(const QString& warning);
    // That the store was found open to other users and closed to them.
    void setStoreNotice(const QString& notice);
    // Why windows cannot be kept out of the log on this desktop; empty when they can.
    void setExclusionsUnavailable(const QString& why);
    // A button labelled `offer` under that reason, which runs `turnOn` and shows what it says in the
    // reason's place (GNOME: turning the Shell extension on); no button when `offer` is empty.
    void setTurnOn(const QString& offer, std::function<QString()> turnOn);
    // The service's state as the tray's tooltip says it; with `refused`, a button "Ask again" beside it
    // asks the desktop again for screenshots.
    void setState(const QString& state, bool refused = false);
    // How the screen is read, how idle time is known and how the window in front is in this session.
    void setWays(const QString& capture, const QString& idle, const QString& front);

signals:
    void askAgainRequested();

private:
    QWidget* exclusionRow();
    QWidget* stateRow();
    QWidget* keepRow();

    QSpinBox* interval_;
    QSpinBox* quality_;
    QSpinBox* idle_;
    QSpinBox* keepDays_;
    QSpinBox* keepGigabytes_;
    QSpinBox* archiveAfterDays_;
    QCheckBox* archiveH264_ = nullptr; // archive as H.264 instead of AV1
    QCheckBox* startAtLogin_;
    QCheckBox* recognitionPaused_;
    QListWidget* languages_;
    QLineEdit* excludeWindows_;
    QLabel* exclusionsUnavailable_;
    QPushButton* turnOn_;
    std::function<QString()> turnOnAction_;
    QLabel* storeNotice_;
    QLabel* store_;
    QLabel* storeSpace_;
    QLabel* state_;
    QPushButton* askAgain_;
    QLabel* warning_;
    QLabel* ways_;
    QStringList missingLanguages_;
};

} // namespace capture
