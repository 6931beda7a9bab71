// Numbers of the executable's resources. Shared by the resource script and the code.
#pragma once

#define KOV_IDI_MAIN 107
#define KOV_IDD_PASSWORD 150
#define KOV_IDC_PASSWORD_EDIT 1000
#define KOV_IDR_PLAYER_CONTROL 135
#define KOV_IDR_BRIDGE_MOVIE 137
#define KOV_IDR_KIOSK_LIBRARY 140
