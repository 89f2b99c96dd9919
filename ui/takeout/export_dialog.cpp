#include "ui/takeout/export_dialog.h"

#include "controls/named.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <chrono>

namespace takeout {

namespace {

QDateTime DateTimeOf(core::Moment moment) {
    const QDate day = QDate(1970, 1, 1).addDays(moment.day);
    return QDateTime(day, QTime(0, 0).addSecs(moment.second));
}

core::Moment MomentOf(const QDateTime& when) {
    return core::Moment{QDate(1970, 1, 1).daysTo(when.date()), when.time().msecsSinceStartOfDay() / 1000};
}

QDateTimeEdit* MomentEdit(QWidget* parent, const char* name, core::Moment moment) {
    auto* edit = Named(new QDateTimeEdit(DateTimeOf(moment), parent), name);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    return edit;
}

QString PaceText(int ms) {
    if (ms == 0)
        return ExportDialog::tr("As recorded");
    return ms == 1000 ? ExportDialog::tr("1 s a capture")
                      : ExportDialog::tr("%1 s a capture").arg(ms / 1000.0);
}

} // namespace

ExportDialog::ExportDialog(const ExportChoice& proposed, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(tr("Export"));
    auto* form = new QFormLayout(this);
    Target = Named(new QLineEdit(proposed.target, this), "ExportTarget");
    auto* browse = Named(new QPushButton(tr("&Browse..."), this), "ExportBrowse");
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(Target, 1);
    targetRow->addWidget(browse);
    From = MomentEdit(this, "ExportFrom", proposed.from);
    To = MomentEdit(this, "ExportTo", proposed.to);
    Form = Named(new QComboBox(this), "ExportForm");
    Form->addItems({tr("Video (MP4, H.264)"), tr("Folder of PNG pictures")});
    Form->setCurrentIndex(proposed.settings.form == stretchexport::Form::Video ? 0 : 1);
    Pace = Named(new QComboBox(this), "ExportPace");
    for (int ms : Paces)
        Pace->addItem(PaceText(ms), ms);
    const int pace = proposed.settings.pace.asRecorded ? 0 : proposed.settings.pace.msPerCapture;
    Pace->setCurrentIndex(std::max(0, Pace->findData(pace)));
    MarkTime = Named(new QComboBox(this), "ExportMarkTime");
    MarkTime->addItems({tr("In the corner of each picture"), tr("As subtitles"), tr("Not shown")});
    MarkTime->setCurrentIndex(int(proposed.settings.mark));
    Problem = Named(new QLabel(this), "ExportProblem");
    Problem->setWordWrap(true);
    Problem->hide();
    // A row of more than one widget gets no buddy from the form: its label is given its own.
    auto* saveTo = Named(new QLabel(tr("&Save to:"), this), "ExportSaveToLabel");
    saveTo->setBuddy(Target);
    form->addRow(saveTo, targetRow);
    form->addRow(tr("&From:"), From);
    form->addRow(tr("T&o:"), To);
    form->addRow(tr("&As:"), Form);
    form->addRow(tr("&Pace:"), Pace);
    form->addRow(tr("&Time:"), MarkTime);
    form->addRow(Problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Export"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExportDialog::reject);
    connect(browse, &QPushButton::clicked, this, &ExportDialog::browse);
    connect(Form, &QComboBox::currentIndexChanged, this, &ExportDialog::followForm);
    followForm();
    Target->setFocus();
}

ExportChoice ExportDialog::choice() const {
    ExportChoice c;
    c.from = MomentOf(From->dateTime());
    c.to = MomentOf(To->dateTime());
    c.target = Target->text().trimmed();
    c.settings.form =
        Form->currentIndex() == 0 ? stretchexport::Form::Video : stretchexport::Form::PictureFolder;
    const int pace = Pace->currentData().toInt();
    c.settings.pace = pace == 0 ? core::Pace{true, 1000} : core::Pace{false, pace};
    c.settings.mark = stretchexport::TimeMark(MarkTime->currentIndex());
    return c;
}

void ExportDialog::accept() {
    const ExportChoice c = choice();
    QString problem;
    if (c.target.isEmpty())
        problem = tr("Say where to save the export.");
    else if (c.to < c.from)
        problem = tr("The stretch ends before it starts.");
    Problem->setText(problem);
    Problem->setVisible(!problem.isEmpty());
    if (problem.isEmpty() && replaceAgreed(c))
        QDialog::accept();
}

// A file the export would replace is replaced only when the person says so, typed or picked alike (the file
// dialog of Browse... asks for the name it gives).
bool ExportDialog::replaceAgreed(const ExportChoice& c) {
    const QString target = QFileInfo(c.target).absoluteFilePath();
    if (c.settings.form != stretchexport::Form::Video || !stretchexport::ReplacesFile(target) ||
        target == confirmed_)
        return true;
    QMessageBox ask(QMessageBox::Warning, tr("Replace the file?"),
                    tr("%1 already exists. Replace it with the export?").arg(QDir::toNativeSeparators(target)),
                    QMessageBox::NoButton, this);
    ask.setObjectName(QStringLiteral("ExportReplace"));
    QPushButton* replace = ask.addButton(tr("&Replace"), QMessageBox::AcceptRole);
    ask.setDefaultButton(ask.addButton(QMessageBox::Cancel));
    ask.exec();
    if (ask.clickedButton() != replace)
        return false;
    confirmed_ = target;
    return true;
}

// The pace and the time mark belong to a video; pictures are named by their time. The target's name follows
// the form: a video's ends in .mp4, a folder's has no suffix.
void ExportDialog::followForm() {
    const bool video = Form->currentIndex() == 0;
    Pace->setEnabled(video);
    MarkTime->setEnabled(video);
    const QString target = Target->text();
    const bool mp4 = target.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive);
    if (video && !mp4 && !target.isEmpty())
        Target->setText(target + QStringLiteral(".mp4"));
    else if (!video && mp4)
        Target->setText(target.chopped(4));
}

void ExportDialog::browse() {
    const QString chosen =
        Form->currentIndex() == 0
            ? QFileDialog::getSaveFileName(this, tr("Export to"), Target->text(), tr("MP4 video (*.mp4)"))
            : QFileDialog::getSaveFileName(this, tr("Export into the new folder"), Target->text());
    if (chosen.isEmpty())
        return;
    Target->setText(chosen);
    confirmed_ = QFileInfo(chosen).absoluteFilePath(); // the file dialog asked about replacing it
}

std::optional<ExportChoice> AskExport(QWidget* owner, const ExportChoice& proposed) {
    ExportDialog dialog(proposed, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

} // namespace takeout
