; The Windows installer of touchflash (makensis, from scripts/build-windows
; --window). Installs the window, the command line and what they need into
; Program Files\touchflash for every user of the machine, with a Start menu
; entry, an uninstaller listed in "Apps and features" and .LDR files opened
; by the window.
;   makensis -DVERSION=1.2 -DPAYLOAD=<folder> -DFILES=<files.nsh>
;            -DOUTFILE=<setup.exe> touchflash.nsi
; <files.nsh> names every file of <folder> (made by the build script), so
; that the uninstaller removes exactly what was installed and nothing else
; that may have been put into the folder.

; A 64-bit installer for a 64-bit program (and one wine64 runs).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define NAME "touchflash"
!define PUBLISHER "touchflash maintainers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define FILE_TYPE "touchflash.ldr"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
; Program Files and HKLM: the program is the machine's, as on Linux.
RequestExecutionLevel admin
ManifestDPIAware true

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\touchflash.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString FileTypeName ${LANG_ENGLISH} "Touch controller firmware"
LangString FileTypeName ${LANG_RUSSIAN} "Прошивка сенсорного контроллера"

Function .onInit
    SetRegView 64
    !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "touchflash"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    !define INSTALL_FILES
    !include "${FILES}"
    !undef INSTALL_FILES
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\touchflash.exe"

    ; .LDR (any case: Windows compares extensions without it) opens with the
    ; window, which takes the file from its command line.
    WriteRegStr HKLM "Software\Classes\.ldr" "" "${FILE_TYPE}"
    WriteRegStr HKLM "Software\Classes\.ldr\OpenWithProgids" "${FILE_TYPE}" ""
    WriteRegStr HKLM "Software\Classes\${FILE_TYPE}" "" "$(FileTypeName)"
    WriteRegStr HKLM "Software\Classes\${FILE_TYPE}\DefaultIcon" "" "$INSTDIR\touchflash.exe,0"
    WriteRegStr HKLM "Software\Classes\${FILE_TYPE}\shell\open\command" "" \
        '"$INSTDIR\touchflash.exe" "%1"'

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\touchflash.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

    ; Explorer learns of the new file type now rather than at the next login.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\${NAME}.lnk"
    !define UNINSTALL_FILES
    !include "${FILES}"
    !undef UNINSTALL_FILES
    Delete "$INSTDIR\uninstall.exe"
    ; The settings the window saved beside itself go with it; folders are
    ; removed only when empty, so nothing else put there is lost.
    Delete "$INSTDIR\touchflash.ini"
    RMDir "$INSTDIR"

    ReadRegStr $0 HKLM "Software\Classes\.ldr" ""
    StrCmp $0 "${FILE_TYPE}" 0 +2
        DeleteRegKey HKLM "Software\Classes\.ldr"
    DeleteRegValue HKLM "Software\Classes\.ldr\OpenWithProgids" "${FILE_TYPE}"
    DeleteRegKey HKLM "Software\Classes\${FILE_TYPE}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
