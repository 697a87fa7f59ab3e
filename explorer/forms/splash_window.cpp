/*
 * Builds the frameless start-up dialog: a large title label, a release line, a filled panel naming
 * the archive formats, and a bold Ok button that starts hidden. All four widgets stack in one
 * vertical layout, and Ok ends the dialog.
 */
#include "explorer/forms/splash_window.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Each widget is created with the dialog as its parent, so the dialog owns them and deletes them
// with itself.
TSplash::TSplash(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      Image1(new QLabel(this)),
      LMDLabelFill1(new QLabel("Release 2.1", this)),
      LMDFill1(new QLabel(this)),
      Button1(new QPushButton("Ok", this))
{
    setObjectName("Splash");
    setWindowTitle("Splash");
    resize(462, 171);
    setStyleSheet("TSplash { background: #fdf6e3; border: 1px solid #8a7a50; }");

    Image1->setObjectName("Image1");
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumHeight(85);
    Image1->setText("<span style='font-size:28pt; font-weight:bold; color:#8a5a00'>Parcelon</span>");
    LMDLabelFill1->setObjectName("LMDLabelFill1");
    LMDLabelFill1->setAlignment(Qt::AlignCenter);
    LMDLabelFill1->setStyleSheet("color: #5a4a2a; font-weight: bold;");
    LMDFill1->setObjectName("LMDFill1");
    LMDFill1->setAlignment(Qt::AlignCenter);
    LMDFill1->setMinimumHeight(83);
    // Colour 13154464 of the original panel: RGB(160, 184, 200).
    LMDFill1->setStyleSheet("background: rgb(160, 184, 200); color: #1a2a3a; border: 1px inset #6a7a8a;");
    LMDFill1->setText("Parcelon archive manager for Linux\nZIP, ARJ, LHA, ARC, ZOO, BH, TAR and GZIP");
    Button1->setObjectName("Button1");
    QFont bold = Button1->font();
    bold.setBold(true);
    Button1->setFont(bold);
    // As the default button, Return presses it once a caller has made it visible.
    Button1->setDefault(true);
    Button1->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1);
    layout->addWidget(LMDLabelFill1);
    layout->addWidget(LMDFill1);
    layout->addWidget(Button1, 0, Qt::AlignCenter);
    connect(Button1, &QPushButton::clicked, this, &TSplash::Button1Click);
}

// Ok ends the dialog through reject, so exec() returns QDialog::Rejected, not Accepted.
void TSplash::Button1Click() { reject(); }
