; The Windows installer of Quorrin and Mabble (scripts/package.sh windows
; makes it with makensis). Installs the 64-bit programs on 64-bit Windows and
; the 32-bit ones elsewhere, with Start-menu entries, an uninstaller and an
; entry in Windows' list of installed programs; /S installs and uninstalls
; without asking. Defines from the script: VERSION, OUTFILE, X86, X64 (the
; folders of the two builds), DOCS (the licence and the read-me).

Unicode true
SetCompressor /SOLID lzma
; No file carries the time it was packed: the same sources give the same bytes.
SetDateSave off
RequestExecutionLevel admin
ManifestDPIAware true

!include "x64.nsh"

!define PRODUCT "Quorrin"
!define PUBLISHER "The Quorrin developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorrin"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
Icon "${X86}\Quorrin.ico"
UninstallIcon "${X86}\Quorrin.ico"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}. MIT License."

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${DOCS}\LICENSE.txt"

Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${EndIf}
FunctionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "Quorrin and Mabble"
  SetOutPath "$INSTDIR"
  ${If} ${RunningX64}
    File "${X64}\Quorrin.exe"
    File "${X64}\Mabble.exe"
  ${Else}
    File "${X86}\Quorrin.exe"
    File "${X86}\Mabble.exe"
  ${EndIf}
  File "${DOCS}\LICENSE.txt"
  File "${DOCS}\README.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Quorrin.lnk" "$INSTDIR\Quorrin.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Mabble.lnk" "$INSTDIR\Mabble.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quorrin.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" 1024
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\Quorrin.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Mabble.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\Quorrin.exe"
  Delete "$INSTDIR\Mabble.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
