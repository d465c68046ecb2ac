// TEMPORARY stand-in until the settings library lands (removed then).
#pragma once
#include <string>
class QWidget;
std::string ChooseFirmwareFile(QWidget* mainWindow);
