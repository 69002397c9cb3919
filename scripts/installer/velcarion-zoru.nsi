; The installer of the counter's program, made by scripts/windows-build installer with Debian's NSIS
; from dist/velcarion-zoru-win64/. Defines given by the script: VERSION (from the executable's
; resources), DIST (the folder packaged), FILES and UNFILES (the lists of its files), OUTFILE.
;
; Per user by default: the user's own programs folder, no administrator rights, and the settings
; file the program writes beside itself stays writable. /ALLUSERS (run as administrator) installs
; for every user of the machine in Program Files, and gives the users the right to write there.
; /NOSTARTUP leaves out the start with Windows. An upgrade in place and an uninstall never touch
; the settings, the journal of hand-offs, the printed orders or the logs; the uninstall removes
; them only when asked (/REMOVEDATA when silent), and never a journal that still holds an order.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "LogicLib.nsh"
!include "Sections.nsh"
!include "FileFunc.nsh"
!include "MUI2.nsh"
!include "x64.nsh"

!define APPNAME "Velcarion Zoru"
!define EXE "velcarion-zoru.exe"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelcarionZoru"

Name "${APPNAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APPNAME}"
BrandingText "${APPNAME} ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do ${APPNAME}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "CompanyName" "Velcarion"
VIAddVersionKey /LANG=1046 "LegalCopyright" "Velcarion"

Var AllUsers
Var FbClientNote

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Abrir o ${APPNAME} agora"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

; The program must be closed before its files are replaced.
Function CheckNotRunning
  ${IfNot} ${FileExists} "$INSTDIR\${EXE}"
    Return
  ${EndIf}
  retry:
  ClearErrors
  FileOpen $0 "$INSTDIR\${EXE}" a
  ${If} ${Errors}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Feche o ${APPNAME} (também o ícone perto do relógio) para continuar." /SD IDCANCEL IDRETRY retry
    Abort "O ${APPNAME} está aberto: nada foi alterado."
  ${EndIf}
  FileClose $0
FunctionEnd

; The Firebird client the suite installed: the program loads fbclient.dll from its own folder, then
; from the system's search path. The installer only looks: it never ships one it did not build.
Function FindFbClient
  StrCpy $FbClientNote ""
  ${If} ${FileExists} "$INSTDIR\fbclient.dll"
  ${OrIf} ${FileExists} "$SYSDIR\fbclient.dll"
    Return
  ${EndIf}
  SetRegView 64
  ReadRegStr $R0 HKLM "SOFTWARE\Firebird Project\Firebird Server\Instances" "DefaultInstance"
  SetRegView lastused
  ${If} $R0 != ""
    ${If} ${FileExists} "$R0\fbclient.dll"
      StrCpy $FbClientNote "$R0"
    ${ElseIf} ${FileExists} "$R0\bin\fbclient.dll"
      StrCpy $FbClientNote "$R0\bin"
    ${EndIf}
  ${EndIf}
  ${If} $FbClientNote != ""
    DetailPrint "fbclient.dll encontrado em $FbClientNote"
    MessageBox MB_ICONINFORMATION "A biblioteca do Firebird (fbclient.dll) está em $FbClientNote, fora da pasta do programa e do caminho do sistema.$\r$\nPara o envio ao PDV, copie fbclient.dll (com as DLLs ao lado dela) para $INSTDIR." /SD IDOK
  ${Else}
    DetailPrint "fbclient.dll não encontrado"
    MessageBox MB_ICONEXCLAMATION "A biblioteca do Firebird (fbclient.dll, 64 bits) não foi encontrada neste computador.$\r$\nO programa lista, mostra, alerta e imprime sem ela, mas o envio para o PDV vai precisar dela: copie-a do kit do Firebird para $INSTDIR." /SD IDOK
  ${EndIf}
FunctionEnd

Section "${APPNAME}" SecProgram
  SectionIn RO
  Call CheckNotRunning
  ; The files of the deployed folder only: the settings, the journal, the printed orders and the
  ; logs are the program's own and are never written here.
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} $AllUsers == 1
    ; The program writes its settings, journal and log beside itself: every user may write there.
    nsExec::ExecToLog 'icacls "$INSTDIR" /grant *S-1-5-32-545:(OI)(CI)M'
    Pop $0
  ${EndIf}
  ; "Start in" of a shortcut is the output folder when it is made: the program's folder.
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
  ${If} $AllUsers == 1
    WriteRegStr HKLM "${UNINSTKEY}" "AllUsers" "1"
    WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${APPNAME}"
    WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "Velcarion"
    WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\${EXE}"
    WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
  ${Else}
    WriteRegStr HKCU "${UNINSTKEY}" "DisplayName" "${APPNAME}"
    WriteRegStr HKCU "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTKEY}" "Publisher" "Velcarion"
    WriteRegStr HKCU "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\${EXE}"
    WriteRegStr HKCU "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTKEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTKEY}" "NoRepair" 1
  ${EndIf}
  Call FindFbClient
SectionEnd

Section "Iniciar com o Windows" SecStartup
  ; A counter restarted in the morning watches the orders without anybody opening the program.
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMSTARTUP\${APPNAME}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
SectionEnd

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $R2
    ${If} $R2 != "Admin"
      MessageBox MB_ICONSTOP "A instalação para todos os usuários precisa ser executada como administrador." /SD IDOK
      Abort
    ${EndIf}
    StrCpy $AllUsers 1
    SetShellVarContext all
    ; A folder given with /D stays as given.
    ${If} $INSTDIR == "$LOCALAPPDATA\Programs\${APPNAME}"
      StrCpy $INSTDIR "$PROGRAMFILES64\${APPNAME}"
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NOSTARTUP" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecStartup}
  ${EndIf}
FunctionEnd

Function .onInstSuccess
  ; Unticked on an upgrade: an earlier start with Windows goes away with it.
  ${IfNot} ${SectionIsSelected} ${SecStartup}
    Delete "$SMSTARTUP\${APPNAME}.lnk"
  ${EndIf}
FunctionEnd

Function un.onInit
  ReadRegStr $R0 HKLM "${UNINSTKEY}" "AllUsers"
  ${If} $R0 == "1"
    StrCpy $AllUsers 1
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The program must be closed: its files cannot go while it runs.
  ClearErrors
  FileOpen $0 "$INSTDIR\${EXE}" a
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "Feche o ${APPNAME} (também o ícone perto do relógio) antes de desinstalar." /SD IDOK
    Abort
  ${EndIf}
  FileClose $0
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\${APPNAME}.lnk"
  Delete "$SMSTARTUP\${APPNAME}.lnk"
  ${If} $AllUsers == 1
    DeleteRegKey HKLM "${UNINSTKEY}"
  ${Else}
    DeleteRegKey HKCU "${UNINSTKEY}"
  ${EndIf}

  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVEDATA" $R1
  ${If} ${Errors}
    MessageBox MB_YESNO|MB_DEFBUTTON2 "Remover também as configurações, os pedidos impressos e os logs de $INSTDIR?" /SD IDNO IDYES removeData
    Goto done
  ${EndIf}
  removeData:
  Delete "$INSTDIR\velcarion-zoru.ini"
  Delete "$INSTDIR\velcarion-zoru.ini.lock"
  Delete "$INSTDIR\quentar.ini"
  Delete "$INSTDIR\velcarion-zoru-impressos.txt"
  Delete "$INSTDIR\velcarion-zoru-*.log"
  ; An order waiting in the journal is in no other place: its folder goes only when empty.
  RMDir "$INSTDIR\velcarion-zoru-pdv-diario"
  ${If} ${FileExists} "$INSTDIR\velcarion-zoru-pdv-diario\*.*"
    MessageBox MB_ICONEXCLAMATION "Há pedidos aguardando gravação no PDV em $INSTDIR\velcarion-zoru-pdv-diario: a pasta foi mantida." /SD IDOK
  ${EndIf}
  done:
  ; Left in place while it still holds the program's data.
  RMDir "$INSTDIR"
SectionEnd
