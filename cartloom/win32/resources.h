// Resource identifiers of the pictures (cartloom.rc).
#pragma once

#define IDI_CARTLOOM 1
#define IDI_WRITE 10
#define IDI_INFO 11
#define IDI_ERASE 12
#define IDI_SAVEDATA 13
#define IDI_RESTOREDATA 14
#define IDI_BACKUP 15
#define IDI_VERIFY 16
#define IDI_STOP 17
#define IDI_EXIT 18
// Each button's greyed picture: its own identifier plus this.
#define IDI_GREY_OFFSET 20
#define IDI_LED_RED 40
#define IDI_LED_REDX 41
#define IDI_LED_GRN 42
#define IDI_LED_GRNX 43
