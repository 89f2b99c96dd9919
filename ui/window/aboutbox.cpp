#include "ui/window/aboutbox.h"

#include "platform/program/version.h"
#include "ui/window/image_lists.h"
#include "controls/named.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

QLabel* Label(QWidget* parent, const char* name, const QString& text, QRect bounds) {
    auto* label = Named(new QLabel(text, parent), name);
    label->setGeometry(bounds);
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QString::fromLatin1(Caption));
    setWindowIcon(DrawProgramIcon());
    setFixedSize(298, 142);
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);

    Panel1 = Named(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setGeometry(8, 8, 281, 88);
    ProgramIcon = Named(new QLabel(Panel1), "ProgramIcon");
    ProgramIcon->setGeometry(15, 14, 32, 32);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(DrawProgramIcon().pixmap(32, 32));
    // The product name with the version of this build.
    ProductName =
        Label(Panel1, "ProductName",
              QStringLiteral("%1 %2").arg(QLatin1String(ProductText), QLatin1String(ProgramVersion())),
              QRect(68, 23, 179, 16));
    QFont bold = ProductName->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    ProductName->setFont(bold);
    Copyright = Label(Panel1, "Copyright", QString::fromLatin1(CopyrightText), QRect(52, 57, 181, 13));

    OKButton = Named(new QPushButton(QStringLiteral("&Ok"), this), "OKButton");
    OKButton->setGeometry(111, 107, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect bounds(QPoint(0, 0), size());
        bounds.moveCenter(screen->availableGeometry().center());
        move(bounds.topLeft());
    }
}

// Hides the box, recording the modal result 1 (OK).
void TAboutBox::OKButtonClick() {
    done(QDialog::Accepted);
}
