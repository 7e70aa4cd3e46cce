; VORLAN's Windows setup program, made by packaging/windows/package:
;   makensis -DVERSION=1.0.0.57 -DFILES=<files.nsh> -DUNFILES=<unfiles.nsh>
;            -DSIZE_KB=<n> -DOUTFILE=<setup.exe> [-DICON=<vorlan.ico>]
; FILES installs the files of the folder the zip holds too, and UNFILES removes
; exactly those, so the uninstaller never deletes what it did not put there (a
; user may choose a folder that holds other things).
;
; For the current user only: no administrator rights, the programs in
; %LOCALAPPDATA%\Programs\VORLAN, everything in the registry under HKCU.
; "Open with" for .obj files without becoming their default program.

Unicode true
; A 64-bit installer: the programs are 64-bit, and Wine without its 32-bit
; part runs only this kind.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION | FILES | UNFILES | SIZE_KB | OUTFILE
  !error "VERSION, FILES, UNFILES, SIZE_KB and OUTFILE must be defined (packaging/windows/package does)"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VORLAN"
!define APP_KEY "Software\Classes\Applications\vorlan.exe"
!define PROGID "VORLAN.obj"
!define PROGID_KEY "Software\Classes\${PROGID}"
!define OBJ_KEY "Software\Classes\.obj"
!define OPEN_COMMAND '"$INSTDIR\vorlan.exe" "%1"'

Name "VORLAN"
Caption "VORLAN ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\VORLAN"
; Installing again goes to where the last installation is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "VORLAN ${VERSION}"

; The version record wants four numbers.
!searchparse /noerrors "${VERSION}.0.0.0" "" V1 "." V2 "." V3 "." V4 "."
VIProductVersion "${V1}.${V2}.${V3}.${V4}"
VIAddVersionKey /LANG=1033 "ProductName" "VORLAN"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "VORLAN ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 The VORLAN developers, MIT licence"

!include MUI2.nsh
!include LogicLib.nsh

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\vorlan.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start VORLAN"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Tells Explorer that file associations changed, so "Open with" shows the
; change at once.
!macro NotifyAssociationsChanged
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section "VORLAN" SecMain
  SectionIn RO

  ; An earlier installation is removed by its own uninstaller first, so the
  ; files an older version had and this one has not do not stay behind.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\Uninstall.exe"
    DetailPrint "Removing the installation in $0"
    ; _?= runs it in place and waits; it cannot delete itself then.
    ExecWait '"$0\Uninstall.exe" /S _?=$0'
    Delete "$0\Uninstall.exe"
    RMDir "$0"
  ${EndIf}

  !include "${FILES}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The shortcut's working folder is the one SetOutPath names last.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\VORLAN.lnk" "$INSTDIR\vorlan.exe" "" "$INSTDIR\vorlan.exe" 0 \
    SW_SHOWNORMAL "" "View and convert Wavefront OBJ models"

  ; The application, as "Open with" lists it.
  WriteRegStr HKCU "${APP_KEY}" "FriendlyAppName" "VORLAN"
  WriteRegStr HKCU "${APP_KEY}\DefaultIcon" "" "$INSTDIR\vorlan.exe,0"
  WriteRegStr HKCU "${APP_KEY}\shell\open\command" "" '${OPEN_COMMAND}'
  WriteRegStr HKCU "${APP_KEY}\SupportedTypes" ".obj" ""
  ; A file type of its own that .obj offers beside its default; the
  ; default value of .obj, the program that opens it, is not touched.
  WriteRegStr HKCU "${PROGID_KEY}" "" "Wavefront OBJ model"
  WriteRegStr HKCU "${PROGID_KEY}\DefaultIcon" "" "$INSTDIR\vorlan.exe,0"
  WriteRegStr HKCU "${PROGID_KEY}\shell\open\command" "" '${OPEN_COMMAND}'
  WriteRegStr HKCU "${OBJ_KEY}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "${OBJ_KEY}\OpenWithList\vorlan.exe" "" ""

  ; Add/Remove Programs (Apps & features).
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "VORLAN"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The VORLAN developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vorlan.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

  !insertmacro NotifyAssociationsChanged
SectionEnd

Section "Uninstall"
  !include "${UNFILES}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\VORLAN.lnk"

  DeleteRegKey HKCU "${APP_KEY}"
  DeleteRegKey HKCU "${PROGID_KEY}"
  DeleteRegValue HKCU "${OBJ_KEY}\OpenWithProgids" "${PROGID}"
  DeleteRegKey HKCU "${OBJ_KEY}\OpenWithList\vorlan.exe"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The keys above them go only when nothing else is in them: .obj may hold
  ; the user's default program, the others other programs' entries.
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${OBJ_KEY}\OpenWithProgids"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${OBJ_KEY}\OpenWithList"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${OBJ_KEY}"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "Software\Classes\Applications"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "Software\Classes"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"

  !insertmacro NotifyAssociationsChanged
SectionEnd
