@echo off
rem The nightly job, for Task Scheduler: yesterday's lines of every line,
rem kept in the history, the page and the JSON published, and the five
rem reports archived under yesterday's date.  Set the three folders below:
rem PROGRAMS, where VeltoLA.exe is; REPORTS, where VeltoLA.Cfg is and the
rem reports are written, on the drive whose \Velto\LogFiles holds the logs;
rem WWW, where the page and the JSON go.  Then, once, from a command prompt:
rem   schtasks /create /tn "VeltoLA nightly" /tr "C:\Velto\nightly.bat" /sc daily /st 02:30
rem It is quiet on success; on a failure it says why and ends with VeltoLA's
rem status, nothing archived.
setlocal
set "PROGRAMS=C:\Tools"
set "REPORTS=C:\Velto\Reports"
set "WWW=C:\inetpub\wwwroot\board"

if not exist "%REPORTS%\archive" mkdir "%REPORTS%\archive"
if not exist "%WWW%" mkdir "%WWW%"
cd /d "%REPORTS%"
if errorlevel 1 (
  echo nightly: no folder %REPORTS%
  exit /b 1
)
"%PROGRAMS%\VeltoLA.exe" --since yesterday --until yesterday --all --history history.jsonl --html "%WWW%\index.html" --json "%WWW%\run.json" > nul
set "STATUS=%ERRORLEVEL%"
if not "%STATUS%"=="0" (
  echo nightly: VeltoLA --all ended with status %STATUS%
  exit /b %STATUS%
)
rem The day reported, as VeltoLA named it in the JSON ("until": "YYYY-MM-DD").
set "DAY="
for /f "usebackq tokens=1,2 delims=:, " %%a in ("%WWW%\run.json") do if "%%~a"=="until" set "DAY=%%~b"
if not defined DAY (
  echo nightly: %WWW%\run.json names no day
  exit /b 1
)
for %%r in (Connects BBS Mail File Excemption) do copy /y "%%r.Txt" "archive\%DAY%-%%r.Txt" > nul
exit /b 0
