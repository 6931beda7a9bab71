// The message interface of a control host window: the numbered control messages with their
// parameter blocks, the three registered messages, the host window styles, and the
// notifications (WM_NOTIFY to the parent and the event listener). Forms and the memory-movie
// machinery speak to the control only through these.
#pragma once
#include <windows.h>
#include <objidl.h>

#include <cstdint>

namespace kov::player {

// Low word of a control host window's style.
inline constexpr DWORD kHostStyleTransparent = 0x0001;  // WMode "Transparent", windowless
inline constexpr DWORD kHostStyleWantAllKeys = 0x0002;  // WM_GETDLGCODE answers DLGC_WANTALLKEYS

// Control messages: WM_USER + code. wParam is 0, lParam a caller-owned parameter block.
enum HostMessage : UINT {
  DEF_MSG_QUERY_INTERFACE = WM_USER + 0x1401,
  DEF_MSG_LOAD_MOVIE_FROM_MEMORY = WM_USER + 0x1402,
  DEF_MSG_LOAD_MOVIE_FROM_MEMORY_TO_LAYER = WM_USER + 0x1403,
  DEF_MSG_GET_FRAME_BITMAP = WM_USER + 0x1404,
  DEF_MSG_PUT_CONTEXT_MENU = WM_USER + 0x1405,
  DEF_MSG_GET_CONTEXT_MENU = WM_USER + 0x1406,
  DEF_MSG_PUT_OPACITY = WM_USER + 0x1408,
  DEF_MSG_GET_OPACITY = WM_USER + 0x1409,
  DEF_MSG_LOAD_MOVIE_USING_STREAM = WM_USER + 0x140A,
  DEF_MSG_LOAD_MOVIE_USING_STREAM_TO_LAYER = WM_USER + 0x140B,
  DEF_MSG_CALL_FUNCTION = WM_USER + 0x140C,
  DEF_MSG_SET_RETURN_VALUE_A = WM_USER + 0x140E,
  DEF_MSG_SET_RETURN_VALUE_W = WM_USER + 0x140F,
};

// Player members, 0x1500-0x1574. Text members come in pairs: the ANSI message, then the
// Unicode one at code + 1.
enum PlayerMessage : UINT {
  DEF_MSG_SET_ZOOM_RECT = WM_USER + 0x1500,
  DEF_MSG_ZOOM = WM_USER + 0x1501,
  DEF_MSG_PAN = WM_USER + 0x1502,
  DEF_MSG_PLAY = WM_USER + 0x1503,
  DEF_MSG_STOP = WM_USER + 0x1504,
  DEF_MSG_BACK = WM_USER + 0x1505,
  DEF_MSG_FORWARD = WM_USER + 0x1506,
  DEF_MSG_REWIND = WM_USER + 0x1507,
  DEF_MSG_STOP_PLAY = WM_USER + 0x1508,
  DEF_MSG_GOTO_FRAME = WM_USER + 0x1509,
  DEF_MSG_CURRENT_FRAME = WM_USER + 0x150A,
  DEF_MSG_IS_PLAYING = WM_USER + 0x150B,
  DEF_MSG_PERCENT_LOADED = WM_USER + 0x150C,
  DEF_MSG_FRAME_LOADED = WM_USER + 0x150D,
  DEF_MSG_FLASH_VERSION = WM_USER + 0x150E,
  DEF_MSG_LOAD_MOVIE_A = WM_USER + 0x150F,
  DEF_MSG_LOAD_MOVIE_W = WM_USER + 0x1510,
  DEF_MSG_TGOTO_FRAME_A = WM_USER + 0x1511,
  DEF_MSG_TGOTO_FRAME_W = WM_USER + 0x1512,
  DEF_MSG_TGOTO_LABEL_A = WM_USER + 0x1513,
  DEF_MSG_TGOTO_LABEL_W = WM_USER + 0x1514,
  DEF_MSG_TCURRENT_FRAME_A = WM_USER + 0x1515,
  DEF_MSG_TCURRENT_FRAME_W = WM_USER + 0x1516,
  DEF_MSG_TCURRENT_LABEL_A = WM_USER + 0x1517,
  DEF_MSG_TCURRENT_LABEL_W = WM_USER + 0x1518,
  DEF_MSG_TPLAY_A = WM_USER + 0x1519,
  DEF_MSG_TPLAY_W = WM_USER + 0x151A,
  DEF_MSG_TSTOP_PLAY_A = WM_USER + 0x151B,
  DEF_MSG_TSTOP_PLAY_W = WM_USER + 0x151C,
  DEF_MSG_SET_VARIABLE_A = WM_USER + 0x151D,
  DEF_MSG_SET_VARIABLE_W = WM_USER + 0x151E,
  DEF_MSG_GET_VARIABLE_A = WM_USER + 0x151F,
  DEF_MSG_GET_VARIABLE_W = WM_USER + 0x1520,
  DEF_MSG_TSET_PROPERTY_A = WM_USER + 0x1521,
  DEF_MSG_TSET_PROPERTY_W = WM_USER + 0x1522,
  DEF_MSG_TGET_PROPERTY_A = WM_USER + 0x1523,
  DEF_MSG_TGET_PROPERTY_W = WM_USER + 0x1524,
  DEF_MSG_TCALL_FRAME_A = WM_USER + 0x1525,
  DEF_MSG_TCALL_FRAME_W = WM_USER + 0x1526,
  DEF_MSG_TCALL_LABEL_A = WM_USER + 0x1527,
  DEF_MSG_TCALL_LABEL_W = WM_USER + 0x1528,
  DEF_MSG_TSET_PROPERTY_NUM_A = WM_USER + 0x1529,
  DEF_MSG_TSET_PROPERTY_NUM_W = WM_USER + 0x152A,
  DEF_MSG_TGET_PROPERTY_NUM_A = WM_USER + 0x152B,
  DEF_MSG_TGET_PROPERTY_NUM_W = WM_USER + 0x152C,
  DEF_MSG_TGET_PROPERTY_AS_NUMBER_A = WM_USER + 0x152D,
  DEF_MSG_TGET_PROPERTY_AS_NUMBER_W = WM_USER + 0x152E,
  DEF_MSG_GET_READY_STATE = WM_USER + 0x152F,
  DEF_MSG_GET_TOTAL_FRAMES = WM_USER + 0x1530,
  DEF_MSG_PUT_PLAYING = WM_USER + 0x1531,
  DEF_MSG_GET_PLAYING = WM_USER + 0x1532,
  DEF_MSG_PUT_QUALITY = WM_USER + 0x1533,
  DEF_MSG_GET_QUALITY = WM_USER + 0x1534,
  DEF_MSG_PUT_SCALE_MODE = WM_USER + 0x1535,
  DEF_MSG_GET_SCALE_MODE = WM_USER + 0x1536,
  DEF_MSG_PUT_ALIGN_MODE = WM_USER + 0x1537,
  DEF_MSG_GET_ALIGN_MODE = WM_USER + 0x1538,
  DEF_MSG_PUT_BACKGROUND_COLOR = WM_USER + 0x1539,
  DEF_MSG_GET_BACKGROUND_COLOR = WM_USER + 0x153A,
  DEF_MSG_PUT_LOOP = WM_USER + 0x153B,
  DEF_MSG_GET_LOOP = WM_USER + 0x153C,
  DEF_MSG_PUT_MOVIE_A = WM_USER + 0x153D,
  DEF_MSG_PUT_MOVIE_W = WM_USER + 0x153E,
  DEF_MSG_GET_MOVIE_A = WM_USER + 0x153F,
  DEF_MSG_GET_MOVIE_W = WM_USER + 0x1540,
  DEF_MSG_PUT_FRAME_NUM = WM_USER + 0x1541,
  DEF_MSG_GET_FRAME_NUM = WM_USER + 0x1542,
  DEF_MSG_PUT_WMODE_A = WM_USER + 0x1543,
  DEF_MSG_PUT_WMODE_W = WM_USER + 0x1544,
  DEF_MSG_GET_WMODE_A = WM_USER + 0x1545,
  DEF_MSG_GET_WMODE_W = WM_USER + 0x1546,
  DEF_MSG_PUT_SALIGN_A = WM_USER + 0x1547,
  DEF_MSG_PUT_SALIGN_W = WM_USER + 0x1548,
  DEF_MSG_GET_SALIGN_A = WM_USER + 0x1549,
  DEF_MSG_GET_SALIGN_W = WM_USER + 0x154A,
  DEF_MSG_PUT_MENU = WM_USER + 0x154B,
  DEF_MSG_GET_MENU = WM_USER + 0x154C,
  DEF_MSG_PUT_BASE_A = WM_USER + 0x154D,
  DEF_MSG_PUT_BASE_W = WM_USER + 0x154E,
  DEF_MSG_GET_BASE_A = WM_USER + 0x154F,
  DEF_MSG_GET_BASE_W = WM_USER + 0x1550,
  DEF_MSG_PUT_SCALE_A = WM_USER + 0x1551,
  DEF_MSG_PUT_SCALE_W = WM_USER + 0x1552,
  DEF_MSG_GET_SCALE_A = WM_USER + 0x1553,
  DEF_MSG_GET_SCALE_W = WM_USER + 0x1554,
  DEF_MSG_PUT_DEVICE_FONT = WM_USER + 0x1555,
  DEF_MSG_GET_DEVICE_FONT = WM_USER + 0x1556,
  DEF_MSG_PUT_EMBED_MOVIE = WM_USER + 0x1557,
  DEF_MSG_GET_EMBED_MOVIE = WM_USER + 0x1558,
  DEF_MSG_PUT_BGCOLOR_A = WM_USER + 0x1559,
  DEF_MSG_PUT_BGCOLOR_W = WM_USER + 0x155A,
  DEF_MSG_GET_BGCOLOR_A = WM_USER + 0x155B,
  DEF_MSG_GET_BGCOLOR_W = WM_USER + 0x155C,
  DEF_MSG_PUT_QUALITY2_A = WM_USER + 0x155D,
  DEF_MSG_PUT_QUALITY2_W = WM_USER + 0x155E,
  DEF_MSG_GET_QUALITY2_A = WM_USER + 0x155F,
  DEF_MSG_GET_QUALITY2_W = WM_USER + 0x1560,
  DEF_MSG_PUT_SWREMOTE_A = WM_USER + 0x1561,
  DEF_MSG_PUT_SWREMOTE_W = WM_USER + 0x1562,
  DEF_MSG_GET_SWREMOTE_A = WM_USER + 0x1563,
  DEF_MSG_GET_SWREMOTE_W = WM_USER + 0x1564,
  DEF_MSG_PUT_STACKING_A = WM_USER + 0x1565,
  DEF_MSG_PUT_STACKING_W = WM_USER + 0x1566,
  DEF_MSG_GET_STACKING_A = WM_USER + 0x1567,
  DEF_MSG_GET_STACKING_W = WM_USER + 0x1568,
  DEF_MSG_PUT_FLASH_VARS_A = WM_USER + 0x1569,
  DEF_MSG_PUT_FLASH_VARS_W = WM_USER + 0x156A,
  DEF_MSG_GET_FLASH_VARS_A = WM_USER + 0x156B,
  DEF_MSG_GET_FLASH_VARS_W = WM_USER + 0x156C,
  DEF_MSG_PUT_ALLOW_SCRIPT_ACCESS_A = WM_USER + 0x156D,
  DEF_MSG_PUT_ALLOW_SCRIPT_ACCESS_W = WM_USER + 0x156E,
  DEF_MSG_GET_ALLOW_SCRIPT_ACCESS_A = WM_USER + 0x156F,
  DEF_MSG_GET_ALLOW_SCRIPT_ACCESS_W = WM_USER + 0x1570,
  DEF_MSG_PUT_MOVIE_DATA_A = WM_USER + 0x1571,
  DEF_MSG_PUT_MOVIE_DATA_W = WM_USER + 0x1572,
  DEF_MSG_GET_MOVIE_DATA_A = WM_USER + 0x1573,
  DEF_MSG_GET_MOVIE_DATA_W = WM_USER + 0x1574,
};
inline constexpr UINT kFirstPlayerMessage = DEF_MSG_SET_ZOOM_RECT;
inline constexpr UINT kLastPlayerMessage = DEF_MSG_GET_MOVIE_DATA_W;

// Texts of the registered messages (RegisterWindowMessageA).
inline constexpr char kSetEventListenerMessage[] =
    "DEF_PRIVATE_MESSAGE__SET_EVENT_LISTENER__cfde450f-A1B5-422b-AC7E-AFCD35AB3671";
inline constexpr char kCallLoadExternalResourceMessage[] =
    "DEF_PRIVATE_MESSAGE__CALL_LOAD_EXTERNAL_RESOURCE__4006D732-0800-4a8e-BD45-8D7A153facf0";
inline constexpr char kGetObjectPointerMessage[] =
    "DEF_PRIVATE_MESSAGE__GET_OBJECT_PTR__A4679BFB-0972-46ae-A032-1A46711970F9";

// Parameter blocks. Every field is 32 bits; the host presets the HRESULT of the 0x140C-0x140F
// and 0x15xx blocks to E_FAIL before any work.
#pragma pack(push, 4)
struct QueryInterfaceBlock {
  IID iid;
  void** object;
  HRESULT result;
};
struct MemoryMovieBlock {
  const void* data;
  DWORD size;
};
struct MemoryMovieToLayerBlock {
  int layer;
  const void* data;
  DWORD size;
};
struct StreamToLayerBlock {
  int layer;
  IStream** stream;
};
struct CallFunctionBlock {
  BSTR request;
  BSTR* response;
  HRESULT result;
};
template <typename Char>
struct SetReturnValueBlock {
  const Char* value;
  HRESULT result;
};
struct HresultBlock {  // H
  HRESULT result;
};
struct ValueBlock {  // V and R: LONG or VARIANT_BOOL widened to 32 bits
  LONG value;
  HRESULT result;
};
template <typename Char>
struct StringInBlock {  // S
  const Char* text;
  HRESULT result;
};
template <typename Char>
struct StringOutBlock {  // G: copy of the whole text into `buffer` when not null
  Char* buffer;
  LONG length;  // characters including the terminator
  HRESULT result;
};
// A string argument followed by further arguments takes 8 bytes.
template <typename Char>
struct StringArgument {
  const Char* text;
  DWORD unused;
};
// Method blocks of the player messages, field by field as the message table lays them out.
struct ZoomRectBlock {
  LONG left, top, right, bottom;
  HRESULT result;
};
struct PanBlock {
  LONG x, y, mode;
  HRESULT result;
};
struct FrameLoadedBlock {
  LONG frame;
  LONG loaded;  // VARIANT_BOOL widened to 32 bits
  HRESULT result;
};
template <typename Char>
struct LoadMovieBlock {
  LONG layer;
  StringArgument<Char> url;
  HRESULT result;
};
template <typename Char>
struct TargetBlock {  // TPlay, TStopPlay
  StringArgument<Char> target;
  HRESULT result;
};
template <typename Char>
struct TargetValueBlock {  // TGotoFrame, TCallFrame (input); TCurrentFrame (output)
  StringArgument<Char> target;
  LONG value;
  HRESULT result;
};
template <typename Char>
struct TwoStringBlock {  // TGotoLabel, TCallLabel, SetVariable
  StringArgument<Char> first;
  StringArgument<Char> second;
  HRESULT result;
};
template <typename Char>
struct NamedTextOutBlock {  // TCurrentLabel, GetVariable: the G-block fields after the name
  StringArgument<Char> name;
  Char* buffer;
  LONG length;
  HRESULT result;
};
template <typename Char>
struct SetPropertyBlock {
  StringArgument<Char> target;
  LONG property;
  StringArgument<Char> value;
  HRESULT result;
};
template <typename Char>
struct GetPropertyBlock {
  StringArgument<Char> target;
  LONG property;
  Char* buffer;
  LONG length;
  HRESULT result;
};
template <typename Char>
struct PropertyNumberBlock {  // TSetPropertyNum (input); TGetPropertyNum, TGetPropertyAsNumber (output)
  StringArgument<Char> target;
  LONG property;
  double value;
  HRESULT result;
};
#pragma pack(pop)

// Resource request block of the load-external-resource registered message.
struct ResourceRequest {
  BSTR url;
  char* ansiUrl;  // filled on first use, freed with the request
  IStream* stream;
  BOOL handled;
};

struct EventListenerBlock {
  void(CALLBACK* listener)(HWND host, void* user, NMHDR* record);
  void* user;
};

// Notification codes (WM_NOTIFY code field).
enum HostNotification : UINT {
  DEF_NOTIFY_FSCOMMAND_W = 0x12FD,
  DEF_NOTIFY_FSCOMMAND_A = 0x12FE,
  DEF_NOTIFY_PROGRESS = 0x12FF,
  DEF_NOTIFY_READY_STATE_CHANGE = 0x1300,
  DEF_NOTIFY_PAINT_STAGE = 0x13F5,
  DEF_NOTIFY_UPDATE_RECT = 0x13F6,
  DEF_NOTIFY_FRAME_BITS = 0x13F7,
  DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_W = 0x13F8,
  DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_A = 0x13F9,
  DEF_NOTIFY_FLASH_CALL_W = 0x13FA,
  DEF_NOTIFY_FLASH_CALL_A = 0x13FB,
  DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_W = 0x13FC,
  DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_A = 0x13FD,
};

// Notification records: NMHDR, then 32-bit fields. Text pointers live only during delivery.
template <typename Char>
struct FsCommandNotification {
  NMHDR header;
  const Char* command;
  const Char* args;
};
struct ValueNotification {  // progress percent, new ready state
  NMHDR header;
  LONG value;
};
struct PaintStageNotification {
  NMHDR header;
  HDC dc;
  DWORD stage;  // 0 before the movie is drawn into dc, 1 after
};
struct UpdateRectNotification {
  NMHDR header;
  RECT rect;
};
struct FrameBitsNotification {
  NMHDR header;
  void* bits;
};
template <typename Char>
struct FlashCallNotification {
  NMHDR header;
  const Char* request;
};
template <typename Char>
struct LoadResourceNotification {
  NMHDR header;
  const Char* url;
  IStream* stream;
};
template <typename Char>
struct LoadResourceExNotification {
  NMHDR header;
  const Char* url;
  IStream* stream;
  BOOL handled;
};

}  // namespace kov::player
