#pragma once
// The program's pictures, drawn at run time so that no image files ship:
// the Connect button's "CONN_ON" and "CONN_OFF" and the program icon.

#include <QIcon>
#include <QPixmap>

QPixmap ConnectionPicture(bool connected);
QPixmap ProgramPicture(int size = 32);
QIcon ProgramIcon();
