#pragma once
// The calculator's one window: five labelled input fields, the result field, the problem statement
// picture and the OK, Retry and Close buttons, as its description in res/Unit1.ui lays them out.

#include "toolkit/TForm.h"
#include "ui_Unit1.h"

class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

public slots:
    // OK: the mass from N, H, density, thickness and R into the result field.
    void BitBtn1Click();
    // Retry: all six fields emptied, the focus in the N field.
    void BitBtn2Click();
};

extern TForm1* Form1;
