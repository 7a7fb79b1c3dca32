#include "ui/Unit1.h"

#include "calc/CylinderMass.h"
#include "toolkit/BusyCursor.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : TForm(parent)
{
    setupUi(this);
    Loaded();
}

void TForm1::BitBtn1Click()
{
    // Some inputs keep the calculation going for seconds, with the window taking no input.
    const BusyCursor busy;
    // The result field is written last, so a failed calculation leaves every field as it was.
    const std::string mass = CalculateCylinderMass(
        Form1->Edit1->text().toStdString(), Form1->Edit2->text().toStdString(),
        Form1->Edit3->text().toStdString(), Form1->Edit4->text().toStdString(),
        Form1->Edit6->text().toStdString());
    Form1->Edit5->setText(QString::fromStdString(mass));
}

void TForm1::BitBtn2Click()
{
    // A screen reader looks into these changes only after the handler, when N already has the
    // focus: a caret move in N then reads to it as the focus arriving, unannounced, and the focus
    // move itself as nothing new. So N's caret first goes to the start, where emptying leaves it,
    // with the text before it selected: under a selection the move is told as a selection change.
    Form1->Edit1->home(true);
    for (TEdit* edit : {Form1->Edit1, Form1->Edit2, Form1->Edit3, Form1->Edit4, Form1->Edit5,
                        Form1->Edit6})
        edit->clear();
    Form1->Edit1->setFocus();
}
