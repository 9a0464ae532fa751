#pragma once

#include <QString>

// The client's fixed texts by string number. Numbers below 1000 and those the
// other clients share keep their numbers; the rest are numbered by subject.
// Every user-visible message of the client comes from here, so that no dialog
// spells one differently.
enum class StringId : int
{
    // Record commands.
    OperationFailed = 211,
    CopyFieldMenu = 7103,

    // Main view: selectors, columns, commands.
    ShowDetails = 130,
    HideDetails = 131,
    DeleteAttachmentQuestion = 133,
    TypeColumn = 136,
    AllTypes = 148,
    EditTypesEntry = 149,
    UnknownFileType = 158,
    DeleteItemsQuestion = 159,
    EditGroupsEntry = 178,
    GroupColumn = 183,
    MaskButton = 185,
    UnmaskButton = 186,
    MaskMenu = 187,
    UnmaskMenu = 188,
    DeleteAttachment = 201,
    AddAttachment = 202,
    AttachmentTooLarge = 609,
    NoGroupCue = 7201,
    SearchCue = 7202,
    SelectGroupLabel = 7203,
    TypesLabel = 7204,
    RecentlyModified = 7205,
    RecentlyViewed = 7206,
    MostViewed = 7207,
    SmartTypesColumn = 7208,
    DescriptionColumn = 7209,
    PrintListViewOnly = 7210,
    PrintPreviewListViewOnly = 7211,
    NoRecordsMatch = 7212,
    NoRecordsOfType = 7213,

    // Sign-in (connection dialog).
    ServerPortBlank = 1201,
    ServerHostBlank = 1202,
    UserNameBlank = 1203,
    InvalidMasterPassword = 1204,
    AccessDeniedToDatabase = 1205,
    InvalidLoginCredentials = 1206,
    InvalidServerDetails = 1207,
    CannotConnectToDatabase = 1208,
    ConnectingToServer = 1209,
    ConnectionDialogTitle = 1210,

    // Start-up and session.
    AdminCannotLogin = 1101,
    UnexpectedError = 1102,
    AccountDisabled = 1103,
    UnableToLoadDatabase = 1104,
    AccountDeleted = 1105,
    ConnectionLost = 1106,
    ConnectionLostCaption = 1107,
    CannotConnectReload = 1108,
    ImportFileQuestion = 1109,
    NeedGroupToImport = 1110,
    UserGuideMissing = 1111,

    // Password entry, hint and password change.
    WrongPassword = 1301,
    FiveAttemptsLeft = 1302,
    UserLocked = 1303,
    UserLockedCaption = 1304,
    NoHintSet = 1305,
    NoHintSetCaption = 1306,
    WrongHintAnswer = 1307,
    PasswordsDiffer = 1308,
    OldPasswordWrong = 1309,
    HintQuestionAndAnswer = 1310,
    HintNotStored = 1311,
    PasswordNotChanged = 1317,
    AttemptsLeftSuffix = 1313,
    AttemptLimitReached = 1314,
    EnterPasswordSeveralUsers = 1315,
    EnterPasswordOneUser = 1316,
    HintQuestionPlaceholder = 1320,
    HintQuestion1 = 1321,
    HintQuestion2 = 1322,
    HintQuestion3 = 1323,
    HintQuestion4 = 1324,
    HintQuestion5 = 1325,
    HintQuestion6 = 1326,

    // Text that Windows-1252 cannot hold.
    CharacterNotSupported = 1401,
};

QString LoadString(StringId id);

enum class Refusal;
// The message for a missing right, from the core's one table of refusal texts.
QString RefusalMessage(Refusal refusal);

// The hint questions in list order, the placeholder "Select hint question" first.
constexpr int kHintQuestionCount = 6;
QString HintQuestionText(int number); // empty outside 0..6
