/*
 * Maps each StringId to the client's English text for menus, tool tips, dialogs and messages. The
 * texts sit in one static hash keyed by the id's integer value; LoadString looks an id up and
 * passes the stored bytes to FromCp1252, RefusalMessage does the same with the texts RefusalText
 * gives, and HintQuestionText turns a question number into an id counted from the hint
 * placeholder. Callers fill in placeholders themselves, and the table uses two kinds: printf-style
 * %s and %d in some texts, QString-style %1 and %2 in others.
 */
#include "resources/Strings.h"

#include "model/Cp1252.h"
#include "model/User.h"

#include <QHash>

namespace {

// Built on the first call and never changed afterwards; C++ initialises a function-local static
// only once, also when several threads call at the same moment. The values are string literals, so
// the pointers stay valid for the whole run and no text is converted until it is looked up.
const QHash<int, const char*>& table()
{
    // Keys are the ids cast to int, the same cast LoadString uses, so the order of entries here
    // does not matter, only that each id appears. Menu texts put '&' before the access-key letter
    // and a tab before the shortcut shown at the right, as in "&Mask\tCtrl+M". A text with %s or
    // %d must be filled printf-style, one with %1 or %2 through QString::arg; mixing the two
    // leaves the placeholder visible. Escaped bytes inside a literal stay raw bytes here and are
    // only interpreted by FromCp1252 in LoadString.
    static const QHash<int, const char*> texts {
        { int(StringId::OperationFailed), "Operation failed. Please reload the database first." },
        { int(StringId::CopyFieldMenu), "Copy %s...\tCtrl+%d" },

        { int(StringId::ExportFileNotCreated), "There was an error creating the export file." },
        { int(StringId::ExportFileNotWritten),
          "There was an error writing to the export file. Make sure you have enough disk space and/or you "
          "didn't specify a read-only location." },

        { int(StringId::ShowDetails), "Show Details" },
        { int(StringId::HideDetails), "Hide Details" },
        { int(StringId::DeleteAttachmentQuestion), "Are you sure you want to delete attachment?" },
        { int(StringId::TypeColumn), "Type" },
        { int(StringId::AllTypes), "All Types" },
        { int(StringId::EditTypesEntry), "Edit Types..." },
        { int(StringId::UnknownFileType), "%s doesn't recognize that file type." },
        { int(StringId::DeleteItemsQuestion),
          "Are you really sure you want to delete the selected item(s)?" },
        { int(StringId::EditGroupsEntry), "Edit Groups..." },
        { int(StringId::GroupColumn), "Group" },
        { int(StringId::MaskButton), "Mask" },
        { int(StringId::UnmaskButton), "Unmask" },
        { int(StringId::MaskMenu), "&Mask\tCtrl+M" },
        { int(StringId::UnmaskMenu), "Un&mask\tCtrl+M" },
        { int(StringId::DeleteAttachment), "Delete Attachment" },
        { int(StringId::AddAttachment), "Add Attachment" },
        { int(StringId::AttachmentTooLarge), "The attachment size exceeds 1MB limit." },
        { int(StringId::NoGroupCue), "No Group" },
        { int(StringId::SearchCue), " Search" },
        { int(StringId::SelectGroupLabel), "Select Group:" },
        { int(StringId::TypesLabel), "Types:" },
        { int(StringId::RecentlyModified), "Recently Modified" },
        { int(StringId::RecentlyViewed), "Recently Viewed" },
        { int(StringId::MostViewed), "Most Viewed" },
        { int(StringId::SmartTypesColumn), "Smart Types" },
        { int(StringId::DescriptionColumn), "Description" },
        { int(StringId::PrintListViewOnly), "Printing is available only in \"List View\"." },
        { int(StringId::PrintPreviewListViewOnly), "Print preview is available only in \"List View\"." },
        { int(StringId::NoRecordsMatch), "No records match \x93%1\x94" },
        { int(StringId::NoRecordsOfType), "No records of this type" },

        { int(StringId::NewItemCommand), "&New Item..." },
        { int(StringId::EditItemCommand), "&Edit Item..." },
        { int(StringId::DeleteItemCommand), "&Delete Item..." },
        { int(StringId::DuplicateItemCommand), "Duplicate &Item..." },
        { int(StringId::CustomizeFieldsCommand), "&Customize Fields..." },
        { int(StringId::SelectAllCommand), "Select &All" },
        { int(StringId::PageUpCommand), "Page Up" },
        { int(StringId::PageDownCommand), "Page Down" },
        { int(StringId::FindCommand), "&Find" },
        { int(StringId::PanelViewCommand), "Panel View" },
        { int(StringId::ListViewCommand), "List View" },
        { int(StringId::TreeViewCommand), "Tree View" },
        { int(StringId::NewTypeCommand), "New &Type..." },
        { int(StringId::EditTypesCommand), "Edit &Types..." },
        { int(StringId::EditGroupsCommand), "Edit &Groups..." },
        { int(StringId::PrintCommand), "&Print..." },
        { int(StringId::PrintPreviewCommand), "Print Pre&view" },
        { int(StringId::DeDupeCommand), "&DeDupe" },
        { int(StringId::VidFileCommand), "vID &File..." },
        { int(StringId::CsvFileCommand), "&CSV File..." },
        { int(StringId::VidFolderCommand), "vID F&older..." },
        { int(StringId::ExportMailCommand), "Export and &E-Mail..." },
        { int(StringId::OptionsCommand), "Op&tions" },
        { int(StringId::LockCommand), "&Lock" },
        { int(StringId::AutoFillCommand), "Auto Fill" },
        { int(StringId::ReloadCommand), "Reload Database" },
        { int(StringId::NewItemTip), "New Item" },
        { int(StringId::NewTypeTip), "New Type" },
        { int(StringId::DuplicateItemTip), "Duplicate Item" },
        { int(StringId::DetailsTip), "Show / Hide Details" },
        { int(StringId::EditItemTip), "Edit Item" },
        { int(StringId::DeleteItemTip), "Delete Item" },
        { int(StringId::ExportMailTip), "Export and E-Mail" },
        { int(StringId::PrintTip), "Print" },
        { int(StringId::DeleteContext), "Delete" },
        { int(StringId::DuplicateContext), "Duplicate..." },
        { int(StringId::CustomizeFieldsContext), "Customize &Fields..." },
        { int(StringId::ExportMailContext), "E&xport/Email vID" },
        { int(StringId::PrintContext), "&Print" },
        { int(StringId::ImportMenu), "&Import" },
        { int(StringId::ExportMenu), "E&xport" },
        { int(StringId::EditMenu), "&Edit" },
        { int(StringId::ViewMenu), "&View" },
        { int(StringId::RecordViewsMenu), "&Record Views" },
        { int(StringId::ItemMenu), "&Item" },

        { int(StringId::ServerPortBlank), "The Server port cannot be blank." },
        { int(StringId::ServerHostBlank), "The Server host name cannot be blank." },
        { int(StringId::UserNameBlank), "Username cannot be blank." },
        { int(StringId::InvalidMasterPassword), "Invalid Master Password." },
        { int(StringId::AccessDeniedToDatabase), "Access denied to Tessarin Enterprise database." },
        { int(StringId::InvalidLoginCredentials), "Invalid login credentials." },
        { int(StringId::InvalidServerDetails), "Invalid server details." },
        { int(StringId::CannotConnectToDatabase), "Cannot connect to database." },
        { int(StringId::ConnectingToServer), "Connecting to server..." },
        { int(StringId::ConnectionDialogTitle), "Welcome to Tessarin Enterprise" },
        { int(StringId::TriedUnknownHost), "The host name %1 is not known." },
        { int(StringId::TriedNoServer), "No server answers at %1." },
        { int(StringId::TriedSchemaRefused), "The server at %1 does not let the account %2 use the safe." },
        { int(StringId::TriedWrongMasterPassword), "The master password does not open the safe at %1." },
        { int(StringId::TriedWrongPassword), "The server at %1 refused the account %2 with this password." },
        { int(StringId::TriedOtherError), "The server at %1 answered with error %2." },

        { int(StringId::AdminCannotLogin), "Admin user cannot login." },
        { int(StringId::UnexpectedError), "Unexpected error. Please contact administrator." },
        { int(StringId::AccountDisabled), "Your account has been disabled. Please contact administrator." },
        { int(StringId::UnableToLoadDatabase), "Unable to load database. Please contact administrator." },
        { int(StringId::AccountDeleted), "Your account has been deleted. Please contact administrator." },
        { int(StringId::ConnectionLost), "Connection to the server has been lost.\nPlease connect again." },
        { int(StringId::ConnectionLostCaption), "Connection to server lost" },
        { int(StringId::CannotConnectReload),
          "Cannot connect to database. So please quit it and try to connect again." },
        { int(StringId::ImportFileQuestion), "Do you want to import the file %s?" },
        { int(StringId::NeedGroupToImport), "You should have atleast one group to import records." },
        { int(StringId::UserGuideMissing), "The user guide \"%s\" could not be found." },

        { int(StringId::FileMenu), "&File" },
        { int(StringId::ResetPasswordMenu), "&Reset Password..." },
        { int(StringId::ReloadDatabaseMenu), "Re&load Database" },
        { int(StringId::ExitMenu), "E&xit" },
        { int(StringId::HelpMenu), "&Help" },
        { int(StringId::UserGuideMenu), "Tessarin &Help..." },
        { int(StringId::StatusReady), "Ready" },
        { int(StringId::AboutMenu), "&About Tessarin Enterprise..." },
        { int(StringId::DatabaseReloadedOne), "Database reloaded: 1 record." },
        { int(StringId::DatabaseReloadedMany), "Database reloaded: %1 records." },

        { int(StringId::WrongPassword), "That is not the correct password." },
        { int(StringId::FiveAttemptsLeft), "Only 5 attempts left...!!!" },
        { int(StringId::UserLocked),
          "Since you have entered an incorrect password 10 times.\nQuit Tessarin Enterprise, and try to "
          "login "
          "again.\n" },
        { int(StringId::UserLockedCaption), "User Locked" },
        { int(StringId::NoHintSet), "You have not set any hint." },
        { int(StringId::NoHintSetCaption), "No Hint Set" },
        { int(StringId::WrongHintAnswer), "Hint Challenge Answer is incorrect." },
        { int(StringId::PasswordsDiffer), "Your new password doesn't match the confirm password." },
        { int(StringId::OldPasswordWrong), "Your old password is incorrect. Passwords are case-sensitive." },
        { int(StringId::HintQuestionAndAnswer), "Select the hint question and answer" },
        { int(StringId::HintNotStored), "Failed to set Hint for the user" },
        { int(StringId::PasswordNotChanged),
          "The password could not be changed on the server. Your password has not been changed." },
        { int(StringId::AttemptsLeftSuffix), " Attempts Left." },
        { int(StringId::AttemptLimitReached), "You have reached Attempt Limit." },
        { int(StringId::EnterPasswordSeveralUsers), "Please enter the password for this user." },
        { int(StringId::EnterPasswordOneUser), "Please enter the password." },
        { int(StringId::HintQuestionPlaceholder), "Select hint question" },
        { int(StringId::HintQuestion1), "What city were you born in?" },
        { int(StringId::HintQuestion2), "What is your mother's maiden name?" },
        { int(StringId::HintQuestion3), "What is your father's middle name?" },
        { int(StringId::HintQuestion4), "What is your favorite color?" },
        { int(StringId::HintQuestion5), "What is your pet's name?" },
        { int(StringId::HintQuestion6), "What's the name of your first car?" },

        { int(StringId::ChooseDownloadLocation), "Choose download location" },
        { int(StringId::AttachmentDownloadTitle), "Attachment Download" },
        { int(StringId::AttachmentDownloadQuestion), "What should Tessarin do with this file?" },
        { int(StringId::AttachmentOpenChoice), "&Open" },
        { int(StringId::AttachmentShowInFolderChoice), "&Show in folder" },
        { int(StringId::AttachmentFileFilter), "All Files (*)" },
        { int(StringId::AttachmentUnreadable), "The file %1 cannot be read." },
        { int(StringId::AttachmentNameNotStorable),
          "The name of the file %1 holds a character that cannot be stored in the safe. Please rename the "
          "file first." },
        { int(StringId::AttachmentNotWritten), "The attachment could not be saved as %1." },
        { int(StringId::AttachmentNoPrivateFolder),
          "There is no private folder to open the attachment in. Please choose \"Show in folder\" instead." },
        { int(StringId::AttachmentNameUnusable), "The attachment's name cannot be used as a file name." },
        { int(StringId::AttachmentOpenFailed), "No program was found to open %1." },
        { int(StringId::AttachmentLinkTip), "Open or save the attachment" },
        { int(StringId::ChooseIconTitle), "Choose Icon" },
        { int(StringId::AddIconButton), "&Add Icon..." },
        { int(StringId::IconFileFilter), "Image Files (*.jpg *.jpeg *.bmp *.png *.JPG *.JPEG *.BMP *.PNG)" },
        { int(StringId::IconFileNotImage), "%1 is not a JPEG, BMP or PNG image that can be read." },
        { int(StringId::IconNotStored), "The icon from %1 could not be stored." },
        { int(StringId::IconGridName), "Icons" },
        { int(StringId::AttachmentReplaceQuestion),
          "%1 already exists in this folder. Do you want to replace it?" },

        { int(StringId::NoCharacterSet), "You need to include at least one character set." },
        { int(StringId::PresetHigh), "High" },
        { int(StringId::PresetMedium), "Medium" },
        { int(StringId::PresetLow), "Low" },
        { int(StringId::PresetCue), "Choose..." },

        { int(StringId::CharacterNotSupported),
          "The character %s cannot be stored in the safe. Please use another character." },

        { int(StringId::EntryTooLong), "This box holds at most %1 characters." },
        { int(StringId::NoteTooLong), "The note holds at most %1 characters; each line break counts as two." },
        { int(StringId::SelectTypeCue), "Select Type..." },
        { int(StringId::SelectGroupCue), "Select Group..." },
        { int(StringId::SelectGroupAndTypeFirst), "You need to select group and type first." },
        { int(StringId::PrintingNotAvailable), "Printing records is not available in this version yet." },
        { int(StringId::AllFilesFilter), "All Files (*)" },
        { int(StringId::NewRecordWithoutValues),
          "Please fill in at least one field. A record without values is not kept, and neither is its note or "
          "attachment." },
    };
    // Returned by reference, so every lookup reads the one shared hash and never copies it.
    return texts;
}

} // namespace

// The path from an id to a displayable text: look up the raw bytes, then convert them.
QString LoadString(StringId id)
{
    // value() returns the default "" for an id without an entry, so a missing text raises no error
    // and gives the conversion of an empty C string. The bytes go to FromCp1252 instead of being
    // read by QString as UTF-8, so the table's non-ASCII bytes must be written in that code page.
    return FromCp1252(table().value(int(id), ""));
}

// Refusal texts come from RefusalText rather than from the table, but pass through the same
// conversion, so they appear on screen exactly as the table's texts do.
QString RefusalMessage(Refusal refusal)
{
    // The enum value goes straight to RefusalText; this function adds no check of its own.
    return FromCp1252(RefusalText(refusal));
}

// Number 0 stands for the placeholder cue shown before a question is chosen, numbers 1 up to
// kHintQuestionCount for the questions themselves, in the order the ids are declared.
QString HintQuestionText(int number)
{
    // The upper bound is inclusive because 0 is taken by the placeholder: kHintQuestionCount
    // questions need kHintQuestionCount + 1 accepted numbers. A negative number or one past the
    // last question returns an empty string instead of the text of some unrelated neighbouring id.
    if (number < 0 || number > kHintQuestionCount)
        return {};
    // Arithmetic on the enum: HintQuestionPlaceholder and the question ids after it must be
    // consecutive integers. For number 3 the id is int(HintQuestionPlaceholder) + 3, which is
    // HintQuestion3 with that layout, and LoadString gives "What is your father's middle name?";
    // with number 0 it is the placeholder itself, "Select hint question".
    return LoadString(StringId(int(StringId::HintQuestionPlaceholder) + number));
}
