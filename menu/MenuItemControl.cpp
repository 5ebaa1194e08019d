#include "menu/MenuItemControl.h"

#include "core/Controller.h"

uint16_t MenuItemControl::MenuKeySelect = kPadCross;
uint16_t MenuItemControl::MenuKeyGotoNextMenu = kPadCross;
uint16_t MenuItemControl::MenuKeyBack = kPadTriangle;
uint16_t MenuItemControl::MenuKeySpecialFunction = kPadCircle;
uint16_t MenuItemControl::MenuKeyAccept = kPadCross;
