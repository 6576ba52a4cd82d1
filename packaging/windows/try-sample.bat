@echo off
rem Runs VeltoLACFG and VeltoLA on the bundled sample.  The log must be under
rem \Velto at a drive's root, so the sample folder is put on a free drive
rem letter for the run and taken off again.  "try-sample 2" analyzes line 2.
setlocal
set "HERE=%~dp0"
set "LINE=%~1"
if not defined LINE set "LINE=1"
set "DRIVE="
for %%D in (S T U V W X Y Z) do if not defined DRIVE if not exist %%D:\ set "DRIVE=%%D:"
if not defined DRIVE (
  echo No free drive letter from S: to Z: for the sample.
  exit /b 1
)
subst %DRIVE% "%HERE%sample"
if errorlevel 1 (
  echo Could not put the sample folder on %DRIVE%.
  exit /b 1
)
pushd %DRIVE%\
if errorlevel 1 (
  echo %DRIVE% does not show the sample folder.
  subst %DRIVE% /D
  exit /b 1
)
"%HERE%VeltoLACFG.exe" Language.Txt
if not errorlevel 1 "%HERE%VeltoLA.exe" %LINE%
set "STATUS=%ERRORLEVEL%"
popd
subst %DRIVE% /D
echo.
echo The reports are in %HERE%sample
pause
exit /b %STATUS%
