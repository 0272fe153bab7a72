; The Windows x64 installer of Vortelline: the VST3 bundle for all users in
; Common Files\VST3, the CLAP plug-in in Common Files\CLAP, the factory
; presets in ProgramData\VST3 Presets, and an uninstaller (with the icon that
; Windows shows for it) and the licences in Program Files\Qev\Vortelline.
;
; Built by scripts/make-windows-installer.sh, which defines on the command
; line: VERSION, VI_VERSION (VERSION as four numbers), COPYRIGHT,
; LICENSE_FILE, FONT_LICENSE_FILE (the licence of the font inside the
; plug-ins), LICENSE_PAGE_FILE (both, for the licence page), ICON_FILE,
; WIZARD_PICTURE (the pedal beside the welcome and
; finish pages), GENERATED_DIR (holding installed-files.nsh, the
; file lists made from the build) and OUT_FILE.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
; A file that cannot be written stops the installation instead of being
; skipped, so that no bundle is left half old and half new.
AllowSkipFiles off

!include LogicLib.nsh
!include MUI2.nsh

!define PRODUCT "Vortelline"
!define VENDOR "Qev"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define UNINSTALLER "uninstall.exe"
!define INSTALLED_ICON "${PRODUCT}.ico"
!define INSTALLED_LICENSE "LICENSE.txt"
!define INSTALLED_FONT_LICENSE "LICENSE-DejaVu-Sans.txt"
!define PLUGIN_FOLDER "$COMMONFILES64\VST3"
!define BUNDLE_DIR "${PLUGIN_FOLDER}\${PRODUCT}.vst3"
!define MODULE_FILE "${BUNDLE_DIR}\Contents\x86_64-win\${PRODUCT}.vst3"
!define CLAP_FOLDER "$COMMONFILES64\CLAP"
!define CLAP_MODULE "${CLAP_FOLDER}\${PRODUCT}.clap"
; $APPDATA is ProgramData once the shell folders are the all-users ones.
!define PRESET_ROOT "$APPDATA\VST3 Presets"
!define PRESET_VENDOR_DIR "${PRESET_ROOT}\${VENDOR}"
!define PRESET_DIR "${PRESET_VENDOR_DIR}\${PRODUCT}"
!define VENDOR_INSTALL_DIR "$PROGRAMFILES64\${VENDOR}"
; Which of the folders other plug-ins share this installer made, so that the
; uninstaller removes those (when empty) and leaves the ones it found.
!define CREATED_FOLDERS_FILE "$INSTDIR\created-folders.ini"
!define CREATED_FOLDERS_SECTION "CreatedFolders"
!define BYTES_PER_KB 1024
; Windows' own codes: ERROR_SHARING_VIOLATION and ERROR_ELEVATION_REQUIRED.
!define EXIT_MODULE_IN_USE 32
!define EXIT_NOT_ADMIN 740

!include "${GENERATED_DIR}/installed-files.nsh"

Name "${PRODUCT} ${VERSION}"
BrandingText "${VENDOR} ${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "${VENDOR_INSTALL_DIR}\${PRODUCT}"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_PICTURE}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs the Vortelline plug-in ${VERSION} for all users of this computer:$\r$\n$\r$\n\
    the VST3 plug-in in Program Files\Common Files\VST3,$\r$\n\
    its factory presets in ProgramData\VST3 Presets\Qev\Vortelline,$\r$\n\
    the CLAP plug-in in Program Files\Common Files\CLAP.$\r$\n$\r$\n\
    Close any program that uses the plug-in before you continue."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_PAGE_FILE}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VI_VERSION}"
VIFileVersion "${VI_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${VENDOR}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"

Var CreatesPluginFolder
Var CreatesClapFolder
Var CreatesPresetRoot

; Both the installer and the uninstaller write to Program Files, ProgramData
; and HKLM, in their 64-bit views.
!macro ENTER_ALL_USERS_CONTEXT
    SetRegView 64
    SetShellVarContext all
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
        MessageBox MB_OK|MB_ICONSTOP "Vortelline is installed for all users, which needs administrator rights.$\r$\n\
            Start this program again as an administrator." /SD IDOK
        SetErrorLevel ${EXIT_NOT_ADMIN}
        Quit
    ${EndIf}
!macroend

; A host that has the plug-in loaded, as VST3 or as CLAP, keeps that module
; file from being written or deleted. Finding that out for both before
; touching anything leaves the installed plug-in whole, old or new.
!macro REFUSE_WHILE_IN_USE MODULE
    ${If} ${FileExists} "${MODULE}"
        ${Do}
            ClearErrors
            FileOpen $0 "${MODULE}" a
            ${IfNot} ${Errors}
                FileClose $0
                ${ExitDo}
            ${EndIf}
            ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "A program is using the Vortelline plug-in:$\r$\n${MODULE}$\r$\n$\r$\n\
                    Close every program that uses it (your DAW, for instance), then choose Retry." /SD IDCANCEL IDRETRY`
                SetErrorLevel ${EXIT_MODULE_IN_USE}
                Abort "Nothing was changed: the Vortelline plug-in is in use."
            ${EndIf}
        ${Loop}
    ${EndIf}
!macroend
!macro DEFINE_REFUSE_WHILE_MODULE_IN_USE PREFIX
    Function ${PREFIX}RefuseWhileModuleInUse
        !insertmacro REFUSE_WHILE_IN_USE "${MODULE_FILE}"
        !insertmacro REFUSE_WHILE_IN_USE "${CLAP_MODULE}"
    FunctionEnd
!macroend
!insertmacro DEFINE_REFUSE_WHILE_MODULE_IN_USE ""
!insertmacro DEFINE_REFUSE_WHILE_MODULE_IN_USE "un."

Function .onInit
    !insertmacro ENTER_ALL_USERS_CONTEXT
FunctionEnd

Function un.onInit
    !insertmacro ENTER_ALL_USERS_CONTEXT
FunctionEnd

Function NoteSharedFoldersToCreate
    StrCpy $CreatesPluginFolder 0
    StrCpy $CreatesClapFolder 0
    StrCpy $CreatesPresetRoot 0
    ${IfNot} ${FileExists} "${PLUGIN_FOLDER}\*.*"
        StrCpy $CreatesPluginFolder 1
    ${EndIf}
    ${IfNot} ${FileExists} "${CLAP_FOLDER}\*.*"
        StrCpy $CreatesClapFolder 1
    ${EndIf}
    ${IfNot} ${FileExists} "${PRESET_ROOT}\*.*"
        StrCpy $CreatesPresetRoot 1
    ${EndIf}
FunctionEnd

; Only ever adds to the record: an installation over an earlier one finds the
; folders that the earlier one made.
Function RecordCreatedSharedFolders
    ${If} $CreatesPluginFolder == 1
        WriteINIStr "${CREATED_FOLDERS_FILE}" "${CREATED_FOLDERS_SECTION}" "PluginFolder" 1
    ${EndIf}
    ${If} $CreatesClapFolder == 1
        WriteINIStr "${CREATED_FOLDERS_FILE}" "${CREATED_FOLDERS_SECTION}" "ClapFolder" 1
    ${EndIf}
    ${If} $CreatesPresetRoot == 1
        WriteINIStr "${CREATED_FOLDERS_FILE}" "${CREATED_FOLDERS_SECTION}" "PresetRoot" 1
    ${EndIf}
FunctionEnd

Function RegisterUninstaller
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${INSTALLED_ICON}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; The files from the build (their size is known when this is built) and
    ; the uninstaller, written just now.
    FileOpen $0 "$INSTDIR\${UNINSTALLER}" r
    FileSeek $0 0 END $1
    FileClose $0
    IntOp $1 $1 + ${INSTALLED_BYTES}
    IntOp $1 $1 + ${BYTES_PER_KB}
    IntOp $1 $1 - 1
    IntOp $1 $1 / ${BYTES_PER_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
FunctionEnd

Section "${PRODUCT}"
    SectionIn RO
    Call RefuseWhileModuleInUse
    Call NoteSharedFoldersToCreate
    !insertmacro INSTALL_BUNDLE_FILES "${BUNDLE_DIR}"
    !insertmacro INSTALL_CLAP_FILE "${CLAP_FOLDER}"
    !insertmacro INSTALL_PRESET_FILES "${PRESET_DIR}"
    SetOutPath "$INSTDIR"
    File "/oname=${INSTALLED_ICON}" "${ICON_FILE}"
    File "/oname=${INSTALLED_LICENSE}" "${LICENSE_FILE}"
    File "/oname=${INSTALLED_FONT_LICENSE}" "${FONT_LICENSE_FILE}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    Call RecordCreatedSharedFolders
    Call RegisterUninstaller
SectionEnd

; Removes the files this product installed, one by one, and then the folders
; that are left empty: presets a user saved beside the factory ones stay, and
; with them their folders.
Section "Uninstall"
    Call un.RefuseWhileModuleInUse
    ReadINIStr $1 "${CREATED_FOLDERS_FILE}" "${CREATED_FOLDERS_SECTION}" "PluginFolder"
    ReadINIStr $2 "${CREATED_FOLDERS_FILE}" "${CREATED_FOLDERS_SECTION}" "PresetRoot"
    ReadINIStr $3 "${CREATED_FOLDERS_FILE}" "${CREATED_FOLDERS_SECTION}" "ClapFolder"

    !insertmacro REMOVE_BUNDLE_FILES "${BUNDLE_DIR}"
    ${If} $1 == 1
        RMDir "${PLUGIN_FOLDER}"
    ${EndIf}

    Delete "${CLAP_MODULE}"
    ${If} $3 == 1
        RMDir "${CLAP_FOLDER}"
    ${EndIf}

    !insertmacro REMOVE_PRESET_FILES "${PRESET_DIR}"
    RMDir "${PRESET_VENDOR_DIR}"
    ${If} $2 == 1
        RMDir "${PRESET_ROOT}"
    ${EndIf}

    Delete "${CREATED_FOLDERS_FILE}"
    Delete "$INSTDIR\${INSTALLED_ICON}"
    Delete "$INSTDIR\${INSTALLED_LICENSE}"
    Delete "$INSTDIR\${INSTALLED_FONT_LICENSE}"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    RMDir "${VENDOR_INSTALL_DIR}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
