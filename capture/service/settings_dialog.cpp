#include "capture/service/settings_dialog.h"

#include "capture/text/text_recogniser.h"
#include "capture/privacy/window_exclusion.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace capture {

namespace {

QSpinBox* spinBox(const char* name, int minimum, int maximum, const QString& suffix,
                  const QString& special = {}) {
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    box->setSuffix(suffix);
    box->setSpecialValueText(special);
    return box;
}

QLabel* wrappedLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

CaptureSettingsDialog::CaptureSettingsDialog(QWidget* parent)
    : QDialog(parent), interval_(spinBox("intervalSeconds", CaptureSettings::MinIntervalSeconds,
                                         CaptureSettings::MaxIntervalSeconds, tr(" s"))),
      quality_(spinBox("quality", CaptureSettings::MinQuality, CaptureSettings::MaxQuality, QString())),
      idle_(spinBox("idleMinutes", 0, CaptureSettings::MaxIdleMinutes, tr(" min"), tr("never"))),
      keepDays_(spinBox("keepDays", 0, CaptureSettings::MaxKeepDays, tr(" days"), tr("forever"))),
      keepGigabytes_(spinBox("keepGigabytes", 0, CaptureSettings::MaxKeepGigabytes, tr(" GB"), tr("no limit"))),
      archiveAfterDays_(
          spinBox("archiveAfterDays", 0, CaptureSettings::MaxArchiveAfterDays, tr(" days"), tr("never"))),
      startAtLogin_(new QCheckBox(tr("Start at login"))),
      recognitionPaused_(new QCheckBox(tr("Pause text recognition"))), languages_(new QListWidget),
      excludeWindows_(new QLineEdit), exclusionsUnavailable_(wrappedLabel("exclusionsUnavailable")),
      turnOn_(new QPushButton),
      storeNotice_(wrappedLabel("storeNotice")), store_(wrappedLabel("storeFolder")),
      storeSpace_(wrappedLabel("storeSpace")), state_(wrappedLabel("state")),
      askAgain_(new QPushButton(tr("Ask again"))), warning_(wrappedLabel("warning")), ways_(wrappedLabel("ways")) {
    setObjectName(QStringLiteral("CaptureSettingsDialog"));
    setWindowTitle(tr("QnView Capture Settings"));
    startAtLogin_->setObjectName(QStringLiteral("startAtLogin"));
    recognitionPaused_->setObjectName(QStringLiteral("recognitionPaused"));
    archiveH264_ = new QCheckBox(tr("Archive as H.264, for players without AV1"));
    archiveH264_->setObjectName(QStringLiteral("archiveH264"));
    languages_->setObjectName(QStringLiteral("languages"));
    languages_->setMaximumHeight(fontMetrics().height() * 5);
    for (const QString& name : TextRecogniser::installedLanguages()) {
        auto* item = new QListWidgetItem(name, languages_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    warning_->setStyleSheet(QStringLiteral("color: #b00000"));
    warning_->hide();
    storeNotice_->hide();
    exclusionsUnavailable_->setStyleSheet(QStringLiteral("color: #b00000"));
    exclusionsUnavailable_->hide();
    turnOn_->setObjectName(QStringLiteral("turnOnFrontWindow"));
    turnOn_->hide();
    connect(turnOn_, &QPushButton::clicked, this, [this] {
        if (turnOnAction_)
            setExclusionsUnavailable(turnOnAction_());
        turnOn_->hide();
    });

    auto* form = new QFormLayout;
    form->addRow(tr("State"), stateRow());
    form->addRow(tr("Capture the screen every"), interval_);
    form->addRow(tr("JPEG quality"), quality_);
    form->addRow(tr("Pause when idle for"), idle_);
    form->addRow(tr("Keep"), keepRow());
    form->addRow(tr("Archive days older than"), archiveAfterDays_);
    form->addRow(QString(), archiveH264_);
    form->addRow(QString(), startAtLogin_);
    form->addRow(QString(), recognitionPaused_);
    form->addRow(tr("Text languages"), languages_);
    form->addRow(tr("Never capture windows\nwhose class or title holds"), exclusionRow());
    form->addRow(QString(), exclusionsUnavailable_);
    form->addRow(QString(), turnOn_);
    form->addRow(tr("Captures go to"), store_);
    form->addRow(tr("Room taken"), storeSpace_);
    form->addRow(tr("This session"), ways_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(warning_);
    layout->addWidget(storeNotice_);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// The words (the private browser windows and password managers by default, which the person may remove),
// and a button that adds the default ones back.
QWidget* CaptureSettingsDialog::exclusionRow() {
    excludeWindows_->setObjectName(QStringLiteral("excludeWindows"));
    const QString suggested = DefaultExclusions().join(QStringLiteral(", "));
    excludeWindows_->setPlaceholderText(tr("words separated by commas, e.g. %1").arg(suggested));
    excludeWindows_->setToolTip(tr("When the window in front holds one of these words in its class or title "
                                   "(any letter case), no capture is taken."));
    auto* suggest = new QPushButton(tr("Add defaults"));
    suggest->setObjectName(QStringLiteral("suggestExclusions"));
    suggest->setToolTip(tr("Adds: %1").arg(suggested));
    connect(suggest, &QPushButton::clicked, this, [this] {
        QStringList words = ExclusionWords(excludeWindows_->text());
        for (const QString& word : DefaultExclusions())
            if (!words.contains(word, Qt::CaseInsensitive))
                words << word;
        excludeWindows_->setText(words.join(QStringLiteral(", ")));
    });
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(excludeWindows_, 1);
    layout->addWidget(suggest);
    return row;
}

// "Keep N days and at most N GB": the oldest days go when either is passed, deleted for good.
QWidget* CaptureSettingsDialog::keepRow() {
    keepGigabytes_->setToolTip(tr("When the store grows past this size, its oldest days are deleted (after "
                                  "old days are archived); today is always kept."));
    keepDays_->setToolTip(tr("Days older than this are deleted for good."));
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(keepDays_);
    layout->addWidget(new QLabel(tr("and at most")));
    layout->addWidget(keepGigabytes_);
    layout->addStretch(1);
    return row;
}

void CaptureSettingsDialog::setValues(const CaptureSettings& values, bool startAtLogin) {
    const CaptureSettings c = values.clamped();
    interval_->setValue(c.intervalSeconds);
    quality_->setValue(c.quality);
    idle_->setValue(c.idleMinutes);
    keepDays_->setValue(c.keepDays);
    keepGigabytes_->setValue(c.keepGigabytes);
    archiveAfterDays_->setValue(c.archiveAfterDays);
    archiveH264_->setChecked(c.archiveCodec == archive::Codec::H264);
    startAtLogin_->setChecked(startAtLogin);
    recognitionPaused_->setChecked(c.recognitionPaused);
    excludeWindows_->setText(c.excludeWindows);
    const QStringList chosen = c.languages.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (int i = 0; i < languages_->count(); ++i) {
        QListWidgetItem* item = languages_->item(i);
        item->setCheckState(chosen.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    // A chosen language whose data is gone stays chosen, so that saving changes nothing behind the back.
    missingLanguages_.clear();
    for (const QString& name : chosen)
        if (languages_->findItems(name, Qt::MatchExactly).isEmpty())
            missingLanguages_ << name;
}

CaptureSettings CaptureSettingsDialog::values() const {
    CaptureSettings c;
    c.intervalSeconds = interval_->value();
    c.quality = quality_->value();
    c.idleMinutes = idle_->value();
    c.keepDays = keepDays_->value();
    c.keepGigabytes = keepGigabytes_->value();
    c.archiveAfterDays = archiveAfterDays_->value();
    c.archiveCodec = archiveH264_->isChecked() ? archive::Codec::H264 : archive::Codec::Av1;
    c.recognitionPaused = recognitionPaused_->isChecked();
    c.excludeWindows = ExclusionWords(excludeWindows_->text()).join(QStringLiteral(", "));
    QStringList chosen = missingLanguages_;
    for (int i = 0; i < languages_->count(); ++i)
        if (languages_->item(i)->checkState() == Qt::Checked)
            chosen << languages_->item(i)->text();
    c.languages = chosen.join(QLatin1Char('+'));
    return c.clamped();
}

bool CaptureSettingsDialog::startAtLogin() const {
    return startAtLogin_->isChecked();
}

void CaptureSettingsDialog::setStoreFolder(const QString& folder) {
    store_->setText(folder);
}

void CaptureSettingsDialog::setStoreSpace(const QString& text) {
    storeSpace_->setText(text);
}

void CaptureSettingsDialog::setStoreNotice(const QString& notice) {
    storeNotice_->setText(notice);
    storeNotice_->setVisible(!notice.isEmpty());
}

void CaptureSettingsDialog::setExclusionsUnavailable(const QString& why) {
    exclusionsUnavailable_->setText(why);
    exclusionsUnavailable_->setVisible(!why.isEmpty());
}

void CaptureSettingsDialog::setTurnOn(const QString& offer, std::function<QString()> turnOn) {
    turnOn_->setText(offer);
    turnOn_->setVisible(!offer.isEmpty());
    turnOnAction_ = std::move(turnOn);
}

void CaptureSettingsDialog::setState(const QString& state, bool refused) {
    state_->setText(state);
    askAgain_->setVisible(refused);
}

// The state, and the button that asks the desktop again after it refused screenshots.
QWidget* CaptureSettingsDialog::stateRow() {
    askAgain_->setObjectName(QStringLiteral("askAgain"));
    askAgain_->setToolTip(tr("Asks the desktop again whether QnView Capture may take screenshots"));
    askAgain_->hide();
    connect(askAgain_, &QPushButton::clicked, this, &CaptureSettingsDialog::askAgainRequested);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(state_, 1);
    layout->addWidget(askAgain_, 0, Qt::AlignTop);
    return row;
}

void CaptureSettingsDialog::setWays(const QString& capture, const QString& idle, const QString& front) {
    ways_->setText(QStringList{capture, idle, front}.join(QLatin1Char('\n')));
}

void CaptureSettingsDialog::setWarning(const QString& warning) {
    warning_->setText(warning);
    warning_->setVisible(!warning.isEmpty());
}

} // namespace capture
