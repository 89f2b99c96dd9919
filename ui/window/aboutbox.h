#pragma once
// TAboutBox: the About box, created hidden right after the main window and kept until the end. It is
// shown modelessly; OK, Enter and the close box only hide it, so the next About shows the same box.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Veyra";
    static constexpr const char* ProductText = "Veyra Screen Log";
    static constexpr const char* CopyrightText = "Copyright (C) Korvex";

    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Copyright = nullptr;
    QPushButton* OKButton = nullptr;

    void OKButtonClick();
};
