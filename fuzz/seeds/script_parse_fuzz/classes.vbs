Class EventLine
  Private m_code, m_parts(3)
  Public Text
  Dim Extra()
  Private Sub Class_Initialize : m_code = 0 : End Sub
  Private Sub Class_Terminate
    Stop
  End Sub
  Public Property Get Code : Code = m_code : End Property
  Public Property Let Code(ByVal v)
    If v < 0 Then Exit Property
    m_code = v
  End Property
  Public Property Set Owner(o) : Set m_parts(0) = o : End Property
  Public Default Function Format(Optional)
    Format = "[" & Hex(Me.Code) & "] " & Text
  End Function
  Private Function Helper(ByRef a, b) : Helper = a & b : End Function
End Class
Set l = New EventLine
l.Code = 256 : Set l.Owner = New EventLine
With l
  .Text = "New IP"
  With .Owner
    .Text = .Text & "inner"
  End With
  Call .Format()
  x = .Format & Me
End With
