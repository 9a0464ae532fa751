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

    // Writing export files (the exchange library's ExportFileStatus).
    ExportFileNotCreated = 602,
    ExportFileNotWritten = 603,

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

    // Commands of the main view: menu texts, tool button tips, context menu texts, menus.
    NewItemCommand = 7301,
    EditItemCommand = 7302,
    DeleteItemCommand = 7303,
    DuplicateItemCommand = 7304,
    CustomizeFieldsCommand = 7305,
    SelectAllCommand = 7306,
    PageUpCommand = 7307,
    PageDownCommand = 7308,
    FindCommand = 7309,
    PanelViewCommand = 7310,
    ListViewCommand = 7311,
    TreeViewCommand = 7312,
    NewTypeCommand = 7313,
    EditTypesCommand = 7314,
    EditGroupsCommand = 7315,
    PrintCommand = 7316,
    PrintPreviewCommand = 7317,
    DeDupeCommand = 7318,
    VidFileCommand = 7319,
    CsvFileCommand = 7320,
    VidFolderCommand = 7321,
    ExportMailCommand = 7322,
    OptionsCommand = 7323,
    LockCommand = 7324,
    AutoFillCommand = 7325,
    ReloadCommand = 7326,
    NewItemTip = 7331,
    NewTypeTip = 7332,
    DuplicateItemTip = 7333,
    DetailsTip = 7334,
    EditItemTip = 7335,
    DeleteItemTip = 7336,
    ExportMailTip = 7337,
    PrintTip = 7338,
    DeleteContext = 7341,
    DuplicateContext = 7342,
    CustomizeFieldsContext = 7343,
    ExportMailContext = 7344,
    PrintContext = 7345,
    ImportMenu = 7351,
    ExportMenu = 7352,
    EditMenu = 7353,
    ViewMenu = 7354,
    RecordViewsMenu = 7355,
    ItemMenu = 7356,

    // Attachments and custom icons.
    ChooseDownloadLocation = 200,
    AttachmentDownloadTitle = 7460,
    AttachmentDownloadQuestion = 7461,
    AttachmentOpenChoice = 7462,
    AttachmentShowInFolderChoice = 7463,
    AttachmentFileFilter = 7464,
    AttachmentUnreadable = 7465,
    AttachmentNameNotStorable = 7466,
    AttachmentNotWritten = 7467,
    AttachmentNoPrivateFolder = 7468,
    AttachmentNameUnusable = 7469,
    AttachmentOpenFailed = 7470,
    AttachmentLinkTip = 7471,
    ChooseIconTitle = 7472,
    AddIconButton = 7473,
    IconFileFilter = 7474,
    IconFileNotImage = 7475,
    IconNotStored = 7476,
    IconGridName = 7477,
    AttachmentReplaceQuestion = 7478,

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
    // What an attempt tried, shown under its message.
    TriedUnknownHost = 1211,
    TriedNoServer = 1212,
    TriedSchemaRefused = 1213,
    TriedWrongMasterPassword = 1214,
    TriedWrongPassword = 1215,
    TriedOtherError = 1216,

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

    // Main window: its own menus and status line.
    FileMenu = 1120,
    ResetPasswordMenu = 1121,
    ReloadDatabaseMenu = 1122,
    ExitMenu = 1123,
    HelpMenu = 1124,
    UserGuideMenu = 1125,
    StatusReady = 1126,
    AboutMenu = 1127,
    DatabaseReloadedOne = 1128,
    DatabaseReloadedMany = 1129,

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

    // Password generator.
    NoCharacterSet = 182,
    PresetHigh = 7440,
    PresetMedium = 7441,
    PresetLow = 7442,
    PresetCue = 7443,

    // Text that Windows-1252 cannot hold.
    CharacterNotSupported = 1401,

    // Record editor.
    EntryTooLong = 7480,
    NoteTooLong = 7481,
    SelectTypeCue = 7482,
    SelectGroupCue = 7483,
    SelectGroupAndTypeFirst = 7484,
    PrintingNotAvailable = 7485,
    AllFilesFilter = 7486,
    NewRecordWithoutValues = 7487,
};

QString LoadString(StringId id);

enum class Refusal;
// The message for a missing right, from the core's one table of refusal texts.
QString RefusalMessage(Refusal refusal);

// The hint questions in list order, the placeholder "Select hint question" first.
constexpr int kHintQuestionCount = 6;
QString HintQuestionText(int number); // empty outside 0..6
